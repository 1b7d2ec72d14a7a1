// A measured NMR spectrum read from a file, to be drawn over a simulation.
//
// Two kinds of file are read, told apart by their first non-blank line:
// JCAMP-DX (4.24, 5.01, 6.0; it opens with a `##LABEL=` record) and otherwise
// a two-column CSV/TSV table of x and y. A UTF-8 byte order mark is skipped.
// read_measured_spectrum also reads Bruker processed 1D data, given as a
// folder or its 1r file (see bruker_folder.h).
//
// Contract: both functions return a whole spectrum or throw MeasuredFileError,
// whose what() names the file where there are several, the line and what was
// expected; nothing is returned half-read. The result owns its data and shares nothing with the input text.
// Points come in ascending x whatever the file's order; hz and ppm are both
// filled, related by ppm = hz / observeMHz (0 Hz is 0 ppm).
#ifndef TESSALY_MEASURED_MEASURED_SPECTRUM_H
#define TESSALY_MEASURED_MEASURED_SPECTRUM_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "measured/measured_file_error.h"

namespace tessaly {

struct MeasuredSpectrum {
    std::vector<double> hz;
    std::vector<double> ppm;
    std::vector<double> y;
    std::string title;  // ##TITLE=, empty for CSV
    // "1H" from ##.OBSERVE NUCLEUS= ^1H or Bruker's NUC1, empty when not given:
    // the caller compares it with the nucleus it simulates.
    std::string nucleus;
    double observeMHz = 0;
    // Short notes on what was read leniently or not used: an imaginary page,
    // other blocks, a peak table, a replaced observe frequency, extra CSV
    // columns (and which one is y), a data table whose variables are not
    // named X and Y, a ##DELTAX= that disagrees with ##FIRSTX= and ##LASTX=,
    // a LINK block without its own ##END=, text after the last ##END=.
    std::vector<std::string> unused;
    // What every file of its kind holds and the reader has no use for (the
    // other parameters of a Bruker parameter file, its comment lines): no
    // irregularity, so apart from the notes, for those who ask to see it.
    std::vector<std::string> details;
    // Spectra the file holds (JCAMP-DX blocks with data), and which of them,
    // counted from 1 in file order, was read.
    std::size_t spectra = 1;
    std::size_t spectrum = 1;
};

enum class XUnits { Unknown, Ppm, Hz };

struct ReadOptions {
    // Units of a CSV x column whose header does not name them ("ppm" or "hz"
    // as a word of the first header field). A header that names them wins.
    // JCAMP-DX files always name their own and ignore this. Units given here
    // that a header contradicts are refused: one of the two is wrong.
    XUnits csvUnits = XUnits::Unknown;
    // Which spectrum of a JCAMP-DX file of several to read, counted from 1 in
    // file order; 0: the first NMR spectrum (an untyped one if none).
    std::size_t block = 0;
    // Observe frequency in MHz. 0: from the file. Any other value replaces the
    // file's (which `unused` then notes) and must be positive and finite.
    double observeMHz = 0;
    // Taken when neither the file nor observeMHz gives a frequency and x is
    // in ppm, where it only sets the Hz column (`unused` notes it); x in Hz
    // still needs a real one. 0: none.
    double assumedObserveMHz = 0;
    // The processing (pdata/N) read when a Bruker experiment folder is given;
    // a pdata/N folder or a 1r file names its own.
    unsigned brukerProcno = 1;
};

// Larger files are refused by read_measured_spectrum before they are read.
constexpr std::uintmax_t kMaxMeasuredFileBytes = 256u << 20;
// More points than this are refused: they could only come from a runaway
// repeat count, and would take gigabytes.
constexpr std::size_t kMaxMeasuredPoints = std::size_t{1} << 24;

MeasuredSpectrum parse_measured_spectrum(std::string_view text, const ReadOptions& options);

// Reads the file whole (binary, at most kMaxMeasuredFileBytes) and parses it;
// a folder, or a file named 1r (fid, ser: refused), is read as a Bruker data set.
MeasuredSpectrum read_measured_spectrum(const std::string& path, const ReadOptions& options);

}  // namespace tessaly

#endif
