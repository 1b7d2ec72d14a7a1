#include "measured/jcamp_records.h"

#include "measured/measured_file_error.h"
#include "measured/text_scan.h"
#include "text/quoting.h"

namespace tessaly::jcamp {

namespace {

using text::LineCursor;
using text::trim;

// The record a line opens, if it opens one: label (raw) and the text after '='.
bool opens_record(std::string_view line, std::string_view& label, std::string_view& value) {
    std::size_t at = 0;
    while (at < line.size() && text::is_blank(line[at])) ++at;
    if (line.compare(at, 2, "##") != 0) return false;
    const std::size_t equals = line.find('=', at + 2);
    if (equals == std::string_view::npos) {
        label = line.substr(at);
        value = {};
        return true;
    }
    label = line.substr(at + 2, equals - at - 2);
    value = line.substr(equals + 1);
    return true;
}

// Blank, a comment, or the DOS end-of-file mark some old writers leave after the last ##END=.
bool is_filler(std::string_view line) {
    const std::string_view rest = trim(cut_comment(line));
    return rest.empty() || rest == "\x1A";
}

// Quoted: a title is the file's text, and may carry escape sequences.
std::string title_of(const Block& block) {
    return quoted_text(value_of(block.records.front()));
}

// Messages show labels as written, unquoted; the standard's labels are
// printable ASCII, so anything else is refused before it can be shown.
void require_printable_label(std::string_view label, std::size_t line) {
    for (char c : label)
        if (c < 0x20 || c > 0x7E)
            throw MeasuredFileError(
                line, "the label " + quoted_text(label) + " holds a character other than printable ASCII");
}

}  // namespace

bool looks_like_jcamp(std::string_view text) {
    LineCursor lines(text);
    std::string_view line, label, value;
    while (lines.next(line)) {
        if (trim(cut_comment(line)).empty()) continue;
        return opens_record(line, label, value) && value.data() != nullptr;
    }
    return false;
}

std::string normalise_label(std::string_view label) {
    std::string out;
    out.reserve(label.size());
    for (char c : label) {
        if (c == ' ' || c == '\t' || c == '-' || c == '/' || c == '_') continue;
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

std::string_view cut_comment(std::string_view line) {
    return line.substr(0, line.find("$$"));
}

std::string value_of(const Record& record) {
    std::string out;
    LineCursor lines(record.text);
    std::string_view line;
    while (lines.next(line)) {
        const std::string_view part = trim(cut_comment(line));
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

const Record* find(const Block& block, std::string_view label) {
    for (const Record& record : block.records)
        if (record.label == label) return &record;
    return nullptr;
}

std::vector<Block> split_blocks(std::string_view text) {
    std::vector<Block> blocks;
    std::vector<std::size_t> open;  // indices of the blocks not yet ended, innermost last
    Record* current = nullptr;      // the record continuation lines belong to
    LineCursor lines(text);
    std::string_view line, label, value;
    while (lines.next(line)) {
        if (!opens_record(line, label, value)) {
            // A record's text runs on to the end of its last line.
            if (current != nullptr)
                current->text =
                    std::string_view(current->text.data(), line.data() + line.size() - current->text.data());
            else if (!is_filler(line))
                throw MeasuredFileError(lines.number(), "expected a ##TITLE= record to open a block");
            continue;
        }
        if (value.data() == nullptr)
            throw MeasuredFileError(lines.number(), "expected '=' after the label of the record " +
                                                        quoted_text(trim(cut_comment(line))));
        require_printable_label(label, lines.number());
        Record record{normalise_label(label), trim(label), value, lines.number()};
        current = nullptr;
        if (record.label.empty()) continue;  // "##=" is a comment record
        if (record.label == "TITLE") {
            blocks.emplace_back();
            blocks.back().parent = open.empty() ? Block::kTopLevel : open.back();
            open.push_back(blocks.size() - 1);
        } else if (open.empty()) {
            throw MeasuredFileError(
                record.line, "##" + std::string(record.name) + "= outside a block: expected ##TITLE= first");
        }
        Block& block = blocks[open.back()];
        block.records.push_back(std::move(record));
        current = &block.records.back();
        if (current->label == "END") {
            open.pop_back();
            current = nullptr;
        }
    }
    if (!open.empty()) {
        const Block& cut = blocks[open.back()];
        throw MeasuredFileError(lines.number(), "the file ends inside the block " + title_of(cut) +
                                                    " opened at line " +
                                                    std::to_string(cut.records.front().line) +
                                                    ": ##END= expected; is the file cut short?");
    }
    return blocks;
}

}  // namespace tessaly::jcamp
