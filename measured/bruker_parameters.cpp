/*
 * Parses a parameter file once into a list of its vendor records, then answers typed questions by
 * searching that list. number() and text() go through scalar(), which refuses arrays, and
 * lookup(), which finds the one record and marks it used; whole_number() builds on number().
 * unused_note() reports whatever is still unmarked, so it belongs after the last question. A bad
 * value is noticed only when it is asked for.
 */
#include "measured/bruker_parameters.h"

#include <cmath>

#include "measured/jcamp_records.h"
#include "measured/measured_file_error.h"
#include "measured/text_scan.h"
#include "text/quoting.h"

namespace tessaly::bruker {

namespace {

using text::format_number;
using text::trim;

// The record layer and the number parser know lines, not files.
template <typename Op>
auto in_file(const std::string& file, Op op) {
    // Rethrows with the same line and detail and adds the file's name; exceptions of other types
    // pass unchanged.
    try {
        return op();
    } catch (const MeasuredFileError& e) {
        throw MeasuredFileError(file, e.line(), e.detail());
    }
}

std::string record_name(std::string_view name) {
    return "##" + std::string(name) + "=";
}

// An array opens with its index range, "(0..63)", on the record's own line.
bool is_array(const jcamp::Record& record) {
    // Only the first line counts, and its comment is cut first. Text such as "<(a)>" opens with
    // '<' and is not taken for an array.
    std::string_view first;
    text::LineCursor(record.text).next(first);
    first = trim(jcamp::cut_comment(first));
    return !first.empty() && first.front() == '(';
}

// Counts lines, not comments: a line with a value before its "$$" counts, and two "$$" on one line
// count once.
std::size_t count_comment_lines(std::string_view text) {
    std::size_t count = 0;
    text::LineCursor lines(text);
    std::string_view line;
    while (lines.next(line))
        if (line.find("$$") != std::string_view::npos) ++count;
    return count;
}

// Past this many names the note says "..." instead.
constexpr std::size_t kNamesInNote = 3;

}  // namespace

ParameterFile::ParameterFile(std::string_view text, std::string file) : file_(std::move(file)) {
    // A parameter file is one block; an irregular ending there is of no use
    // to anyone reading the spectrum, so its note is dropped.
    std::vector<std::string> endings;
    const std::vector<jcamp::Block> blocks = in_file(file_, [&] { return jcamp::split_blocks(text, endings); });
    if (blocks.empty()) throw MeasuredFileError(file_, 0, "no ##TITLE= record: not a parameter file");
    if (blocks.size() > 1)
        throw MeasuredFileError(file_, blocks[1].records.front().line,
                                "a second block: a parameter file holds one, from ##TITLE= to ##END=");
    for (const jcamp::Record& record : blocks.front().records) {
        if (record.name.empty() || record.name.front() != '$')
            continue;  // standard records: title, origin...
        // Repeated names are all kept; lookup() refuses them, and only if that name is asked for.
        parameters_.push_back(
            {std::string(record.name), jcamp::value_of(record), record.line, is_array(record)});
    }
    comment_lines_ = count_comment_lines(text);
}

bool ParameterFile::has(std::string_view name) const {
    return line_of(name) != 0;
}

// Gives the first record of that name and does not mark it used, so a parameter merely tested with
// has() still appears in unused_note().
std::size_t ParameterFile::line_of(std::string_view name) const {
    for (const Parameter& p : parameters_)
        if (p.name == name) return p.line;
    return 0;
}

ParameterFile::Parameter& ParameterFile::lookup(std::string_view name, std::string_view meaning) {
    Parameter* found = nullptr;
    for (Parameter& p : parameters_) {
        if (p.name != name) continue;
        if (found != nullptr)
            throw MeasuredFileError(file_, p.line,
                                    record_name(name) + " given again (first at line " +
                                        std::to_string(found->line) + "): expected it once");
        found = &p;
    }
    if (found == nullptr)
        throw MeasuredFileError(file_, 0, "no " + record_name(name) + ": expected " + std::string(meaning));
    // Marked before the kind of value is checked. The reference stays valid because the list does
    // not change after construction.
    found->used = true;
    return *found;
}

// `found` hands the record back so that the caller can name its line in its own messages.
std::string ParameterFile::scalar(std::string_view name, std::string_view meaning, Parameter*& found) {
    found = &lookup(name, meaning);
    if (found->array)
        throw MeasuredFileError(
            file_, found->line,
            record_name(name) + " is an array: expected one value, " + std::string(meaning));
    return found->value;
}

double ParameterFile::number(std::string_view name, std::string_view meaning) {
    Parameter* p = nullptr;
    const std::string value = scalar(name, meaning, p);
    return in_file(file_, [&] { return text::finite_number(value, p->line, record_name(name)); });
}

long ParameterFile::whole_number(std::string_view name, std::string_view meaning) {
    const double value = number(name, meaning);
    constexpr double kLargest = 9007199254740992.0;  // 2^53: every whole number below is exact
    // 2.5 differs from its floor, 2, and is refused; -3 passes. number() has already established
    // that the name occurs once, so line_of() points at the right record.
    if (value != std::floor(value) || std::abs(value) > kLargest)
        throw MeasuredFileError(file_, line_of(name),
                                record_name(name) + " " + format_number(value) +
                                    ": expected a whole number, " + std::string(meaning));
    return static_cast<long>(value);
}

std::string ParameterFile::text(std::string_view name, std::string_view meaning) {
    Parameter* p = nullptr;
    const std::string value = scalar(name, meaning, p);
    // The size is tested first because an empty value has no front or back. "<1H>" gives "1H", and
    // "<>" is accepted as empty text.
    if (value.size() < 2 || value.front() != '<' || value.back() != '>')
        throw MeasuredFileError(
            file_, p->line,
            record_name(name) + " expected text in angle brackets, found " + quoted_text(value));
    return std::string(trim(std::string_view(value).substr(1, value.size() - 2)));
}

std::string ParameterFile::unused_note() const {
    std::size_t unused = 0, arrays = 0;
    std::string names;
    for (const Parameter& p : parameters_) {
        if (p.used) continue;
        ++unused;
        if (p.array) ++arrays;
        // `unused` already counts this parameter, so the first three are named; a fourth only adds
        // "..." after the loop.
        if (unused <= kNamesInNote) names += (names.empty() ? "" : ", ") + p.name;
    }
    if (unused > kNamesInNote) names += ", ...";
    std::string note;
    if (unused > 0) {
        note = std::to_string(unused) + (unused == 1 ? " parameter" : " parameters") + " not used (" + names +
               ")";
        if (arrays > 0) note += ", " + std::to_string(arrays) + " of them arrays";
    }
    // Comments are reported on their own account: a file with every parameter used still gives a
    // note if it holds any.
    if (comment_lines_ > 0)
        note += (note.empty() ? "" : "; ") + std::to_string(comment_lines_) +
                (comment_lines_ == 1 ? " $$ comment line skipped" : " $$ comment lines skipped");
    return note.empty() ? note : file_ + ": " + note;
}

}  // namespace tessaly::bruker
