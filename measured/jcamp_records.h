// The record layer of JCAMP-DX: a file is a sequence of labelled data records
// "##LABEL= value", a value running on over the lines up to the next record;
// "$$" starts a comment to the end of its line. Records group into blocks from
// ##TITLE= to ##END=; a LINK block holds further blocks inside it.
//
// Labels are compared after the standard's normalisation: upper case, with
// blanks, '-', '/' and '_' removed ("##Data_Type" is "DATATYPE"). Records keep
// views into the text, which must outlive them; data lines are never copied.
#ifndef TESSALY_MEASURED_JCAMP_RECORDS_H
#define TESSALY_MEASURED_JCAMP_RECORDS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::jcamp {

struct Record {
    std::string label;      // normalised
    std::string_view name;  // as written, for messages
    std::string_view text;  // after '=' to the end of the record's last line, comments included
    std::size_t line = 0;   // the line of its "##"
};

struct Block {
    static constexpr std::size_t kTopLevel = static_cast<std::size_t>(-1);
    std::vector<Record> records;  // its own, from ##TITLE= to ##END=; inner blocks' records excluded
    std::size_t parent = kTopLevel;
};

// Whether the first non-blank line of `text` is a "##LABEL=" record.
bool looks_like_jcamp(std::string_view text);

// Every block of the file, outer before inner. Two irregular endings are read
// and described in `notes`: a LINK block without its own ##END= when the file
// ends right after the ##END= of its last inner block (and ##BLOCKS=, if
// given, counts them all), and text after the last ##END=. Throws
// MeasuredFileError for a record outside any block, an ##END= with no block
// open, text between blocks, and any other file that ends inside a block (cut
// short).
std::vector<Block> split_blocks(std::string_view text, std::vector<std::string>& notes);

std::string normalise_label(std::string_view label);

// `line` up to a "$$" comment.
std::string_view cut_comment(std::string_view line);

// The value as one line: comments cut, its lines joined by single blanks, trimmed.
std::string value_of(const Record& record);

// The first record of `block` with this normalised label, or nullptr.
const Record* find(const Block& block, std::string_view label);

}  // namespace tessaly::jcamp

#endif
