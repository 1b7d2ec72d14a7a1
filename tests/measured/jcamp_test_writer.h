// Test support: writes known integer ordinates as a JCAMP-DX (X++(Y..Y))
// table in each ASCII form, so the reader can be checked against the exact
// values it must give back.
#ifndef TESSALY_TESTS_MEASURED_JCAMP_TEST_WRITER_H
#define TESSALY_TESTS_MEASURED_JCAMP_TEST_WRITER_H

#include <cstddef>
#include <string>
#include <vector>

namespace tessaly::test {

enum class YForm { Affn, Pac, Sqz, SqzDup, Dif, DifDup };

struct XyDataLayout {
    YForm form = YForm::DifDup;
    double firstX = 0;            // x of the first point
    double deltaX = 1;            // negative for descending x
    double xFactor = 1;           // each line's abscissa is written as x / xFactor
    std::size_t lineLength = 80;  // longest data line, unless one value (with its DUP) is longer
};

// The data lines, each ended by '\n'. In the DIF forms every line after the
// first opens with the Y-check value, and a last line repeats the last value.
std::string xydata_lines(const std::vector<long>& ordinates, const XyDataLayout& layout);

// A whole JCAMP-DX 5.01 NMR spectrum file, x in Hz, 400 MHz, around those lines.
std::string jcamp_spectrum(const std::vector<long>& ordinates, const XyDataLayout& layout,
                           double yFactor = 1);

// Ordinates with what the forms must get right: zeros, negative values,
// values opening with the SQZ digits E and e, runs of equal values and of
// equal differences, large jumps.
std::vector<long> known_ordinates();

}  // namespace tessaly::test

#endif
