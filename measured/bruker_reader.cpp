/*
 * Turns the bytes of a data set, already in memory, into a spectrum with its axis, intensities,
 * nucleus, title and notes. procs is read first, because it says how 1r is stored and gives the
 * frequency that acqus is checked against. Parameters are fetched through ParameterFile, which
 * remembers those asked for, so the note on unused ones is taken only after the last question to
 * each file. A fault throws, and no partly filled spectrum is returned.
 */
#include "measured/bruker_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "measured/bruker_parameters.h"
#include "measured/measured_file_error.h"
#include "measured/text_scan.h"

namespace tessaly::bruker {

namespace {

using text::format_number;

// How 1r is stored, from procs.
struct Layout {
    std::size_t points = 0;
    bool bigEndian = false;
    bool floats = false;  // 64-bit IEEE, else 32-bit two's complement integers
    int exponent = 0;     // NC_proc: stored values are 2^-NC_proc of the intensity
    // Bytes per point: both the expected size of 1r and the stride through it.
    std::size_t width() const { return floats ? 8 : 4; }
    std::string type() const { return floats ? "64-bit floats" : "32-bit integers"; }
};

// The binary exponent beyond which every stored value would overflow or vanish.
constexpr long kLargestExponent = 1100;

[[noreturn]] void refuse(ParameterFile& file, std::string_view name, const std::string& detail) {
    throw MeasuredFileError(file.file(), file.line_of(name), "##" + std::string(name) + "= " + detail);
}

void refuse_2d(ParameterFile& procs) {
    // A file without this record counts as 1D. The stored number is one less than the dimensions,
    // so 1 is reported as a 2D data set.
    if (!procs.has("$PPARMOD")) return;
    const long dimensions = procs.whole_number("$PPARMOD", "the number of dimensions less one");
    if (dimensions != 0)
        refuse(procs, "$PPARMOD",
               std::to_string(dimensions) + ": a " + std::to_string(dimensions + 1) +
                   "D data set; only 1D spectra are read");
}

Layout read_layout(ParameterFile& procs, std::vector<std::string>& notes) {
    Layout layout;
    const long points = procs.whole_number("$SI", "the number of points");
    // The lower bound is tested first, so the cast sees no negative number. Later code relies on a
    // count that is not zero when it divides by it.
    if (points < 2 || static_cast<unsigned long>(points) > kMaxMeasuredPoints)
        refuse(procs, "$SI",
               std::to_string(points) + ": expected from 2 to " + std::to_string(kMaxMeasuredPoints) +
                   " points");
    layout.points = static_cast<std::size_t>(points);
    // Has no default: any four bytes make a valid integer in either order, so a wrong guess would
    // give wrong intensities without an error.
    const long order = procs.whole_number("$BYTORDP", "the byte order of 1r, 0 (little endian) or 1 (big)");
    if (order != 0 && order != 1)
        refuse(procs, "$BYTORDP", std::to_string(order) + ": expected 0 (little endian) or 1 (big endian)");
    layout.bigEndian = order == 1;
    if (procs.has("$DTYPP")) {
        const long type = procs.whole_number("$DTYPP", "the data type of 1r");
        if (type != 0 && type != 2)
            refuse(procs, "$DTYPP",
                   std::to_string(type) + ": expected 0 (32-bit integers) or 2 (64-bit floats)");
        layout.floats = type == 2;
    } else {
        // The assumption is noted for the user. If 1r holds 64-bit floats after all, its size is
        // twice what is expected and read_intensities refuses it.
        notes.push_back(procs.file() + ": no ##$DTYPP=, 1r read as 32-bit integers");
    }
    const long exponent = procs.whole_number("$NC_proc", "the intensity exponent");
    if (std::abs(exponent) > kLargestExponent)
        refuse(procs, "$NC_proc",
               std::to_string(exponent) + ": expected an exponent from -" + std::to_string(kLargestExponent) +
                   " to " + std::to_string(kLargestExponent));
    layout.exponent = static_cast<int>(exponent);
    return layout;
}

// Byte k of the result, counted from the least significant, comes from the front or the back of
// the field. Bytes 00 00 01 02 give 258 as big endian and 33619968 as little endian. Widening
// before the shift keeps shifts up to 56 defined.
std::uint64_t load(const unsigned char* at, std::size_t width, bool big_endian) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < width; ++k)
        bits |= std::uint64_t{at[big_endian ? width - 1 - k : k]} << (8 * k);
    return bits;
}

// Bytes are assembled by hand, so the host's own order does not matter.
std::vector<double> read_intensities(const std::string& name, const std::string& data, const Layout& layout) {
    const std::size_t needed = layout.points * layout.width();
    // The size must match exactly: a longer file is refused like a cut one, since either means
    // that procs does not describe this 1r. 65536 integer points need 262144 bytes.
    if (data.size() != needed)
        throw MeasuredFileError(name, 0,
                                "has " + std::to_string(data.size()) + " bytes, but " +
                                    std::to_string(layout.points) + " points (##$SI=) of " + layout.type() +
                                    " need " + std::to_string(needed));
    std::vector<double> y(layout.points);
    // Unsigned, so that bytes from 0x80 up are not sign-extended when widened.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (std::size_t i = 0; i < y.size(); ++i) {
        const std::uint64_t bits = load(bytes + i * layout.width(), layout.width(), layout.bigEndian);
        double stored = 0;
        if (layout.floats) {
            std::memcpy(&stored, &bits, sizeof stored);
        } else {
            std::int32_t whole = 0;
            // Narrowed to 32 bits before copying, since on a big-endian host the first four bytes
            // of `bits` would be the empty upper half. The copy keeps the bit pattern, so
            // 0xFFFFFFFE becomes -2.
            const auto low = static_cast<std::uint32_t>(bits);
            std::memcpy(&whole, &low, sizeof whole);
            stored = whole;
        }
        // Multiplies by a power of two: 3 with exponent -2 gives 0.75. The test after it catches
        // both an overflow here and a NaN or infinity stored in a float file.
        y[i] = std::ldexp(stored, layout.exponent);
        if (!std::isfinite(y[i]))
            throw MeasuredFileError(name, 0,
                                    "point " + std::to_string(i + 1) + " (" + format_number(stored) +
                                        " scaled by 2^" + std::to_string(layout.exponent) +
                                        ") is not a finite number");
    }
    return y;
}

// Stored order: from OFFSET down by the spectral width over SI per point.
void read_axis(ParameterFile& procs, std::size_t points, FileSpectrum& out) {
    out.observeMHz = procs.number("$SF", "the spectrometer frequency in MHz");
    // Must come before the step is computed, which divides by this frequency.
    if (!(out.observeMHz > 0))
        refuse(procs, "$SF", format_number(out.observeMHz) + ": expected a positive frequency in MHz");
    out.observeLine = procs.line_of("$SF");
    out.observeFile = procs.file();
    const double width_hz = procs.number("$SW_p", "the spectral width in Hz");
    if (!(width_hz > 0))
        refuse(procs, "$SW_p", format_number(width_hz) + ": expected a positive width in Hz");
    const double offset = procs.number("$OFFSET", "the shift of the first point in ppm");
    // Hz over MHz is ppm: 8000 Hz at 400 MHz is 20 ppm, so 4 points lie 5 ppm apart. From an
    // offset of 15 they fall at 15, 10, 5 and 0, the last one step short of the full width.
    const double step = width_hz / out.observeMHz / static_cast<double>(points);
    out.units = XUnits::Ppm;
    out.x.resize(points);
    for (std::size_t i = 0; i < points; ++i) {
        // Computed from the index rather than by repeated subtraction, so rounding errors do not
        // add up along the axis.
        out.x[i] = offset - static_cast<double>(i) * step;
        if (!std::isfinite(out.x[i]))
            refuse(procs, "$SW_p",
                   format_number(width_hz) + " with ##$OFFSET= " + format_number(offset) +
                       " puts the axis beyond the range of numbers");
    }
}

void read_acquisition(const DataSetFiles& files, double observe_mhz, FileSpectrum& out) {
    // A missing acqus is no fault: the spectrum is still read, with a note and no nucleus.
    if (!files.acqus) {
        out.unused.push_back("no " + files.acqusName + ": the nucleus is unknown");
        return;
    }
    ParameterFile acqus(*files.acqus, files.acqusName);
    out.nucleus = acqus.text("$NUC1", "the observed nucleus, as <1H>");
    const double base = acqus.number("$BF1", "the base frequency in MHz");
    constexpr double kLargestReferenceShift = 1e-3;  // SF = BF1 + SR, and SR is kHz at most
    // At a base of 400 MHz, SF may differ by 0.4 MHz either way, so the acqus of another nucleus
    // is caught. A zero or negative base fails as well, because the allowed difference is then not
    // positive.
    if (!(std::abs(observe_mhz - base) <= kLargestReferenceShift * base))
        refuse(acqus, "$BF1",
               format_number(base) + " MHz is far from the " + format_number(observe_mhz) +
                   " MHz (##$SF=) of " + files.procsName + ": expected the parameters of one experiment");
    if (const std::string note = acqus.unused_note(); !note.empty()) out.details.push_back(note);
}

// Joins the lines with single blanks and drops empty ones: "Sample 4", a blank line and " in
// water" give "Sample 4 in water". A blank file gives an empty title.
std::string title_text(const std::string& file) {
    std::string out;
    text::LineCursor lines(file);
    std::string_view line;
    while (lines.next(line)) {
        const std::string_view part = text::trim(line);
        if (part.empty()) continue;
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

}  // namespace

FileSpectrum read_processed(const DataSetFiles& files) {
    FileSpectrum out;
    ParameterFile procs(files.procs, files.procsName);
    // Goes before the layout, so a 2D set is refused as such and not for some record that 1D
    // reading needs.
    refuse_2d(procs);
    const Layout layout = read_layout(procs, out.unused);
    read_axis(procs, layout.points, out);
    if (const std::string note = procs.unused_note(); !note.empty()) out.details.push_back(note);
    read_acquisition(files, out.observeMHz, out);
    // Uses the same point count as the axis, so x and y end up equally long.
    out.y = read_intensities(files.dataName, files.data, layout);
    if (files.title) out.title = title_text(*files.title);
    return out;
}

}  // namespace tessaly::bruker
