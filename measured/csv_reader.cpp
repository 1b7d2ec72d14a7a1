/*
 * Turns the text of a two-column table into a FileSpectrum in one pass. In read_csv the first line
 * that is neither blank nor a comment fixes the separator for the whole table and, if it is a
 * header, the x units. Each data line then goes through a fresh Fields, which hands out views into
 * the caller's text. The units are settled before the first point is stored, and the first fault
 * throws, so no partly filled result is returned.
 */
#include "measured/csv_reader.h"

#include "measured/measured_file_error.h"
#include "measured/text_scan.h"

namespace tessaly {

namespace {

using text::trim;

// The order matters when a line holds several: in "shift, ppm; intensity" the ';' wins and the
// comma stays inside the first field. A line with none of the three counts as separated by blanks.
char separator_of(std::string_view line) {
    for (char c : {'\t', ';', ','})
        if (line.find(c) != std::string_view::npos) return c;
    return ' ';
}

const char* separator_name(char separator) {
    switch (separator) {
        case '\t':
            return "a tab";
        case ';':
            return "';'";
        case ',':
            return "','";
        default:
            return "blanks";
    }
}

// The fields of one line, blanks around them trimmed and quotes taken off.
class Fields {
  public:
    Fields(std::string_view line, char separator) : rest_(line), separator_(separator) {}

    bool next(std::string_view& field) {
        if (separator_ == ' ') {
            // Trimming first makes a run of blanks count as one separator, so no empty field can
            // arise in this mode.
            rest_ = trim(rest_);
            if (rest_.empty()) return false;
            std::size_t end = 0;
            while (end < rest_.size() && !text::is_blank(rest_[end])) ++end;
            field = rest_.substr(0, end);
            rest_.remove_prefix(end);
            return true;
        }
        if (done_) return false;
        const std::size_t end = rest_.find(separator_);
        field = unquote(rest_.substr(0, end));
        // The flag tells an empty last field from the end of the line: "1," gives "1", then an
        // empty field with done_ set, then false.
        done_ = end == std::string_view::npos;
        rest_.remove_prefix(done_ ? rest_.size() : end + 1);
        return true;
    }

  private:
    static std::string_view unquote(std::string_view field) {
        field = trim(field);
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = trim(field.substr(1, field.size() - 2));
        return field;
    }

    std::string_view rest_;
    char separator_;
    bool done_ = false;
};

bool has_letter(std::string_view field) {
    for (char c : field)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

// The units a header field names as one of its words.
XUnits units_named(std::string_view field) {
    XUnits found = XUnits::Unknown;
    std::string word;
    for (std::size_t i = 0; i <= field.size(); ++i) {
        // A blank stands in one step past the end, so a word that ends the field is compared too:
        // "shift/ppm" closes "shift" at the '/' and "ppm" at that blank.
        const char c = i < field.size() ? field[i] : ' ';
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word += static_cast<char>(c | 0x20);
            continue;
        }
        if (word == "ppm") found = XUnits::Ppm;
        if (word == "hz") found = XUnits::Hz;
        word.clear();
    }
    return found;
}

const char* units_name(XUnits units) {
    return units == XUnits::Ppm ? "ppm" : "Hz";
}

}  // namespace

FileSpectrum read_csv(std::string_view text, XUnits option) {
    FileSpectrum out;
    text::LineCursor lines(text);
    std::string_view line;
    char separator = 0;
    bool extra_columns = false;
    while (lines.next(line)) {
        const std::string_view content = trim(line);
        if (content.empty() || content.front() == '#') continue;
        const std::size_t n = lines.number();
        std::string_view x, y, more;
        if (separator == 0) {
            separator = separator_of(content);
            Fields header(content, separator);
            header.next(x);
            double value = 0;
            // A letter alone does not make a header, since a number such as 1e5 holds one too.
            const bool is_header =
                has_letter(x) && text::parse_number(x, value) == text::NumberParse::NotANumber;
            out.units = is_header ? units_named(x) : XUnits::Unknown;
            if (out.units != XUnits::Unknown && option != XUnits::Unknown && option != out.units)
                throw MeasuredFileError(n, std::string("the header says x is in ") + units_name(out.units) +
                                               ", but " + units_name(option) +
                                               " was given: the two disagree; give the units the file has");
            if (out.units == XUnits::Unknown) out.units = option;
            if (out.units == XUnits::Unknown) throw MeasuredFileError(0, "x units unknown: say ppm or hz", MeasuredLack::XUnits);
            // A first line that is no header falls through and is read as the first point.
            if (is_header) continue;
        }
        Fields fields(content, separator);
        fields.next(x);
        if (!fields.next(y))
            throw MeasuredFileError(
                n, std::string("expected two columns, x and y, separated by ") + separator_name(separator));
        out.x.push_back(text::finite_number(x, n, "column 1 (x):"));
        out.y.push_back(text::finite_number(y, n, "column 2 (y):"));
        // The flag is tested first, so the note is made once; an empty third field, as the
        // trailing separator of "1,2," leaves, does not count as an extra column.
        if (!extra_columns && fields.next(more) && !more.empty()) {
            extra_columns = true;
            out.unused.push_back("column 2 is read as y; columns after it (from line " + std::to_string(n) +
                                 ") are not read");
        }
    }
    require_two_points(out.x.size(), 0);
    return out;
}

}  // namespace tessaly
