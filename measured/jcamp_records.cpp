#include "measured/jcamp_records.h"

#include <utility>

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

namespace {

// Splits the file into blocks line by line. Two irregular endings that common
// processing programs write are accepted with a note: a LINK file that stops
// after the ##END= of its last inner block, without the LINK's own ##END=
// (some also declare more ##BLOCKS= than they write), and text after the
// last ##END=. Stray text counts as trailing only when no
// record follows it; otherwise it is the fault it always was.
class BlockSplitter {
  public:
    BlockSplitter(std::string_view text, std::vector<std::string>& notes) : lines_(text), notes_(notes) {}

    std::vector<Block> run() {
        std::string_view line;
        while (lines_.next(line)) take(line);
        finish();
        return std::move(blocks_);
    }

  private:
    void take(std::string_view line) {
        std::string_view label, value;
        if (!opens_record(line, label, value)) {
            // A record's text runs on to the end of its last line.
            if (current_ != nullptr)
                current_->text = std::string_view(current_->text.data(),
                                                  line.data() + line.size() - current_->text.data());
            else if (stray_ == 0 && !is_filler(line))
                stray_ = lines_.number();
            return;
        }
        if (stray_ != 0) throw MeasuredFileError(stray_, "expected a ##TITLE= record to open a block");
        if (value.data() == nullptr)
            throw MeasuredFileError(lines_.number(), "expected '=' after the label of the record " +
                                                         quoted_text(trim(cut_comment(line))));
        require_printable_label(label, lines_.number());
        add(Record{normalise_label(label), trim(label), value, lines_.number()});
    }

    void add(Record record) {
        current_ = nullptr;
        if (record.label.empty()) return;  // "##=" is a comment record
        last_end_ = 0;
        if (record.label == "TITLE") {
            blocks_.emplace_back();
            blocks_.back().parent = open_.empty() ? Block::kTopLevel : open_.back();
            open_.push_back(blocks_.size() - 1);
        } else if (open_.empty()) {
            throw MeasuredFileError(
                record.line, "##" + std::string(record.name) + "= outside a block: expected ##TITLE= first");
        }
        Block& block = blocks_[open_.back()];
        block.records.push_back(std::move(record));
        current_ = &block.records.back();
        if (current_->label == "END") {
            last_end_ = current_->line;
            open_.pop_back();
            current_ = nullptr;
        }
    }

    void finish() {
        if (!open_.empty()) {
            if (!unended_link()) throw cut_short(blocks_[open_.back()]);
            const Block& link = blocks_[open_.back()];
            notes_.push_back(
                "the LINK block " + title_of(link) + " opened at line " +
                std::to_string(link.records.front().line) +
                " has no ##END=; the file ends with the ##END= of its last inner block at line " +
                std::to_string(last_end_));
            const Record* count = find(link, "BLOCKS");
            const std::string inner = std::to_string(inner_blocks());
            if (count != nullptr && value_of(*count) != inner)
                notes_.push_back("the LINK block " + title_of(link) +
                                 " declares ##BLOCKS= " + value_of(*count) + " but holds " + inner);
        }
        if (stray_ == 0) return;
        if (blocks_.empty()) throw MeasuredFileError(stray_, "expected a ##TITLE= record to open a block");
        notes_.push_back("text after the last ##END= (from line " + std::to_string(stray_) + ") not read");
    }

    // The one block left open is a top-level LINK, the file's last record
    // ended an inner block of it, and it holds inner blocks: only its own
    // ##END= is missing, not data, since every block it holds was ended. A
    // block cut inside its data leaves that block open and stays an error.
    bool unended_link() const {
        if (open_.size() != 1 || last_end_ == 0) return false;
        const Block& link = blocks_[open_.back()];
        const Record* type = find(link, "DATATYPE");
        if ((type == nullptr || normalise_label(value_of(*type)) != "LINK") &&
            find(link, "BLOCKS") == nullptr)
            return false;
        return inner_blocks() > 0;
    }

    // Inner blocks of the one block left open.
    std::size_t inner_blocks() const {
        std::size_t inner = 0;
        for (const Block& block : blocks_) inner += block.parent == open_.back() ? 1 : 0;
        return inner;
    }

    MeasuredFileError cut_short(const Block& cut) const {
        return MeasuredFileError(lines_.number(), "the file ends inside the block " + title_of(cut) +
                                                      " opened at line " +
                                                      std::to_string(cut.records.front().line) +
                                                      ": ##END= expected; is the file cut short?");
    }

    LineCursor lines_;
    std::vector<std::string>& notes_;
    std::vector<Block> blocks_;
    std::vector<std::size_t> open_;  // indices of the blocks not yet ended, innermost last
    Record* current_ = nullptr;      // the record continuation lines belong to
    std::size_t last_end_ = 0;       // line of the ##END= that was the last record so far, or 0
    std::size_t stray_ = 0;          // first line of text outside any record, or 0
};

}  // namespace

std::vector<Block> split_blocks(std::string_view text, std::vector<std::string>& notes) {
    return BlockSplitter(text, notes).run();
}

}  // namespace tessaly::jcamp
