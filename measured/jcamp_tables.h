// The data tables of a JCAMP-DX block, once the records around them have said
// how to read them: (X++(Y..Y)) ordinate tables and (XY..XY) point tables.
// Both append to an empty FileSpectrum's x and y, in the file's order, and
// throw MeasuredFileError naming the line for every fault.
#ifndef TESSALY_MEASURED_JCAMP_TABLES_H
#define TESSALY_MEASURED_JCAMP_TABLES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "measured/file_spectrum.h"
#include "measured/jcamp_records.h"

namespace tessaly::jcamp {

// A number some record gives; line 0 when no record gives it.
struct Given {
    double value = 0;
    std::size_t line = 0;
    std::string label;  // how the record reads in a message, e.g. "##NPOINTS="

    bool present() const { return line != 0; }
};

// "##NAME= value", for messages.
std::string record_text(const Record& record);

// Units of x as written ("HZ", "PPM"); time units are refused as an FID,
// others as "<what> 'units': expected HZ or PPM".
XUnits x_units(const std::string& written, std::size_t line, const std::string& what);

// The number `record` holds; absent (line 0) for a null record.
Given given_number(const Record* record);

// What the records around a table say about it.
struct TableLayout {
    Given first, last, delta;  // x of the first and last point, and the step
    Given points;              // the point count, when stated
    Given x_factor{1, 0, {}}, y_factor{1, 0, {}};
};

// The variables a data record's first line names: (X++(Y..Y)) or (XY..XY).
struct VariableList {
    std::string x, y;
    bool ordinates = true;  // (X++(Y..Y)) rather than (XY..XY)
};

VariableList variable_list(const Record& data);

void read_ordinate_table(const Record& data, const TableLayout& layout, FileSpectrum& out);
void read_point_table(const Record& data, const TableLayout& layout, FileSpectrum& out);

}  // namespace tessaly::jcamp

#endif
