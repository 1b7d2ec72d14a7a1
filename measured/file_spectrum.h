// What a reader takes from a file before options and units are applied: the
// points in the file's own units and order. Shared by the readers and the
// finishing step of parse_measured_spectrum; not part of the public API.
#ifndef TESSALY_MEASURED_FILE_SPECTRUM_H
#define TESSALY_MEASURED_FILE_SPECTRUM_H

#include <cstddef>
#include <string>
#include <vector>

#include "measured/measured_spectrum.h"

namespace tessaly {

struct FileSpectrum {
    std::vector<double> x;  // in `units`, finite
    std::vector<double> y;  // finite, as many as x
    XUnits units = XUnits::Unknown;
    double observeMHz = 0;  // 0: the file gives none
    std::size_t observeLine = 0;
    std::string observeFile;  // of a data set of several files; empty for a single file
    std::string title;
    std::string nucleus;
    std::vector<std::string> unused;
    std::vector<std::string> details;  // as MeasuredSpectrum::details
    std::size_t spectra = 1, spectrum = 1;
};

// A spectrum needs two points to span an x range.
inline void require_two_points(std::size_t count, std::size_t line) {
    if (count < 2)
        throw MeasuredFileError(line, "the data hold " + std::to_string(count) +
                                          (count == 1 ? " point" : " points") +
                                          "; a spectrum needs at least 2");
}

}  // namespace tessaly

#endif
