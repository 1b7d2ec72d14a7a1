/*
 * Reads a measured spectrum from text or from a path and brings it to one form: ascending x in
 * both Hz and ppm, with y in step. A path is first tried as a Bruker data set; anything else is
 * loaded and parsed as JCAMP-DX or, failing that, as CSV. Each reader yields a FileSpectrum, which
 * finish() turns into the result by settling the observe frequency, sorting, and then converting.
 * Both entry points check the options before doing anything else.
 */
#include "measured/measured_spectrum.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "measured/bruker_folder.h"
#include "measured/csv_reader.h"
#include "measured/file_bytes.h"
#include "measured/jcamp_reader.h"
#include "measured/jcamp_records.h"
#include "measured/text_scan.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

using text::format_number;

// Zero passes and means that no frequency was given; negative, infinite and NaN values are
// refused.
void check_option(const ReadOptions& options) {
    for (double given : {options.observeMHz, options.assumedObserveMHz})
        if (!(std::isfinite(given) && given >= 0))
            throw MeasuredFileError(0, "the observe frequency given, " + format_number(given) +
                                           " MHz, must be a positive number of MHz");
}

// The user's frequency wins over the file's; the file's is then noted.
double observe_frequency(const FileSpectrum& file, const ReadOptions& options,
                         std::vector<std::string>& unused) {
    if (options.observeMHz > 0) {
        // The tolerance is relative, about 4e-7 MHz at 400 MHz, so a frequency that differs only
        // by rounding leaves no note.
        if (file.observeMHz > 0 && std::abs(file.observeMHz - options.observeMHz) > 1e-9 * options.observeMHz)
            unused.push_back("observe frequency " + format_number(file.observeMHz) + " MHz of " +
                             (file.observeFile.empty() ? "" : file.observeFile + " ") + "line " +
                             std::to_string(file.observeLine) + " replaced by the " +
                             format_number(options.observeMHz) + " MHz given");
        return options.observeMHz;
    }
    if (file.observeMHz > 0) return file.observeMHz;
    // The assumption is limited to files in ppm, whose x values stay as written and only the
    // derived Hz depend on it. For a file in Hz it would decide the ppm values, so that case ends
    // in the error below.
    if (file.units == XUnits::Ppm && options.assumedObserveMHz > 0) {
        unused.push_back("no observe frequency in the file: " + format_number(options.assumedObserveMHz) +
                         " MHz assumed for its Hz");
        return options.assumedObserveMHz;
    }
    // The lack code lets a caller ask the user for the frequency and read again.
    throw MeasuredFileError(0, "no observe frequency: the file does not give one; give it (MHz)",
                            MeasuredLack::ObserveFrequency);
}

// Ascending x, ties kept in file order; a descending file is simply reversed.
void sort_ascending(std::vector<double>& x, std::vector<double>& y) {
    if (std::is_sorted(x.begin(), x.end())) return;
    if (std::is_sorted(x.rbegin(), x.rend())) {
        std::reverse(x.begin(), x.end());
        std::reverse(y.begin(), y.end());
        return;
    }
    // Sorts positions instead of values so that one order serves both arrays: x of 2, 1, 3 gives
    // the order 1, 0, 2. Applying it to y as well keeps each y with its x.
    std::vector<std::size_t> order(x.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&x](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    std::vector<double> sorted(x.size());
    for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = x[order[i]];
    // After the swap the buffer holds the old x values, which the next loop overwrites with y.
    x.swap(sorted);
    for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = y[order[i]];
    y.swap(sorted);
}

// Hz from ppm, or ppm from Hz (`to_ppm`), every result finite.
void convert(const std::vector<double>& from, double observe_mhz, bool to_ppm, std::vector<double>& to) {
    const char* const from_units = to_ppm ? "Hz" : "ppm";
    to.resize(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
        // The millionths in ppm cancel the millions in MHz: at 400 MHz, 800 Hz is 2 ppm. The
        // frequency is above zero here, so the division is defined and the ascending order carries
        // over.
        to[i] = to_ppm ? from[i] / observe_mhz : from[i] * observe_mhz;
        if (!std::isfinite(to[i]))
            throw MeasuredFileError(0, "x = " + format_number(from[i]) + " " + from_units +
                                           " is beyond the range of numbers once converted");
    }
}

// The finishing step of every reader: options applied, x ascending, both units.
MeasuredSpectrum finish(FileSpectrum file, const ReadOptions& options) {
    MeasuredSpectrum out;
    // Runs before the moves below: it reads fields of the file and adds its notes to file.unused,
    // which is handed to the result later.
    out.observeMHz = observe_frequency(file, options, file.unused);
    sort_ascending(file.x, file.y);
    if (file.units == XUnits::Hz) {
        // The written axis is moved into place first and the other is computed from it there,
        // since file.x no longer holds the values.
        out.hz = std::move(file.x);
        convert(out.hz, out.observeMHz, true, out.ppm);
    } else {
        out.ppm = std::move(file.x);
        convert(out.ppm, out.observeMHz, false, out.hz);
    }
    out.y = std::move(file.y);
    out.title = std::move(file.title);
    out.nucleus = std::move(file.nucleus);
    out.unused = std::move(file.unused);
    out.details = std::move(file.details);
    out.spectra = file.spectra;
    out.spectrum = file.spectrum;
    return out;
}

}  // namespace

MeasuredSpectrum parse_measured_spectrum(std::string_view text, const ReadOptions& options) {
    check_option(options);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // A byte order mark would stand before the first "##" and keep JCAMP text from being
    // recognised.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    // The block option reaches only the JCAMP reader and the units option only the CSV reader.
    return finish(
        jcamp::looks_like_jcamp(text) ? read_jcamp(text, options.block) : read_csv(text, options.csvUnits),
        options);
}

MeasuredSpectrum read_measured_spectrum(const std::string& path, const ReadOptions& options) {
    // Needed here too, because the Bruker branch does not go through parse_measured_spectrum.
    check_option(options);
    if (bruker::is_data_set(path)) return finish(bruker::read_data_set(path, options.brukerProcno), options);
    // The bytes are a temporary that lasts until this call returns, so the result must not keep
    // views into them.
    return parse_measured_spectrum(read_file_bytes(path), options);
}

}  // namespace tessaly
