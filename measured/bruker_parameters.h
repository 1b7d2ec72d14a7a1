// A Bruker parameter file (procs, acqus): one JCAMP-DX block of vendor records
// "##$NAME= value", read with the record layer of jcamp_records.h. A value is
// a number, text in angle brackets ("<1H>"), or an array: "(0..3)" on the
// record's line and the values on the lines after it. "$$" comments are
// skipped wherever they stand.
//
// Only the parameters asked for are checked; unused_note() then sums up the
// rest (how many, the first few names, how many were arrays, how many comment
// lines) so a file of hundreds of records gives one note, not hundreds.
//
// Every fault throws MeasuredFileError naming the file (as given to the
// constructor), the line and what was expected.
#ifndef TESSALY_MEASURED_BRUKER_PARAMETERS_H
#define TESSALY_MEASURED_BRUKER_PARAMETERS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::bruker {

class ParameterFile {
  public:
    // Parses `text` whole; keeps copies of the values, not views. Throws for a
    // record outside the block, a block never ended, text after ##END= and a
    // second block.
    ParameterFile(std::string_view text, std::string file);

    const std::string& file() const { return file_; }
    bool has(std::string_view name) const;
    // The line of the parameter's record; 0 if it is not given.
    std::size_t line_of(std::string_view name) const;

    // `name` as written after "##" ("$SI"); `meaning` says what it is in the
    // message for a missing parameter ("the number of points"). Each throws
    // when the parameter is missing, given twice, an array, or not of its kind.
    double number(std::string_view name, std::string_view meaning);
    long whole_number(std::string_view name, std::string_view meaning);  // within ±2^53
    std::string text(std::string_view name, std::string_view meaning);   // between '<' and '>'

    // "<file>: 140 parameters not used ($ABSF1, $ABSF2, $ABSG, ...), 12 of
    // them arrays; 3 $$ comment lines skipped"; empty when all were used.
    std::string unused_note() const;

  private:
    struct Parameter {
        std::string name;  // as written, "$SI"
        std::string value;
        std::size_t line = 0;
        bool array = false;
        bool used = false;
    };

    // The one record of `name`, marked used; throws if missing or given twice.
    Parameter& lookup(std::string_view name, std::string_view meaning);
    std::string scalar(std::string_view name, std::string_view meaning, Parameter*& found);

    std::string file_;
    std::vector<Parameter> parameters_;  // vendor records in file order
    std::size_t comment_lines_ = 0;
};

}  // namespace tessaly::bruker

#endif
