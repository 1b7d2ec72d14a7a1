// Reads a two-column table of x and y (CSV, TSV), in the file's own order.
//
// Fields are separated by a tab if the first data line holds one, else by
// ';', else by ',', else by blanks; the decimal point is '.'. Lines whose first
// non-blank character is '#' are comments; blank lines are skipped. A first
// line whose first field holds a letter and is no number is a header; a word
// "ppm" or "hz" of that field (case ignored: "ppm", "shift/ppm", "[Hz]") gives
// the x units. Without one, `units` does; without that either, the read fails
// with "x units unknown: say ppm or hz"; a header and `units` that disagree
// are refused. Columns after the second are noted in `unused` once. Throws MeasuredFileError naming the line
// for every fault.
#ifndef TESSALY_MEASURED_CSV_READER_H
#define TESSALY_MEASURED_CSV_READER_H

#include <string_view>

#include "measured/file_spectrum.h"

namespace tessaly {

FileSpectrum read_csv(std::string_view text, XUnits units);

}  // namespace tessaly

#endif
