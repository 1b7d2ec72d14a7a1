/*
 * Formats a spectrum as CSV or JCAMP-DX text. For JCAMP-DX, the largest magnitude fixes the Y
 * factor, the header states the grid and that factor, and the points follow as scaled integers
 * packed into lines that each begin with their X value. Header and data must use the same grid and
 * factor, or the values read back wrong.
 */
#include "simulation/spectrumtext.h"

#include <algorithm>
#include <cmath>

#include "simulation/linetable.h"

namespace tessaly {

namespace {

// JCAMP-DX lines, including the X value, stay within this many characters.
constexpr std::size_t kJcampLineLength = 80;
// The largest |y| is written as an integer of about this size.
constexpr double kJcampYScale = 1e9;

double largest_magnitude(const quorvex::List<double>& y) {
    double largest = 0.0;
    for (double v : y) largest = std::max(largest, std::fabs(v));
    return largest;
}

// Runs of white space (line breaks included) as one space, none at the ends.
std::string one_line(const std::string& text) {
    std::string line;
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        if (!space)
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    if (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The title has to lose its line breaks, because a new line beginning with ## would be read as
// another record.
std::string jcamp_header(const std::string& title, const Acquisition& acq, double yfactor, double firsty) {
    const double deltax = acq.swHz / acq.np;
    std::string text;
    text += "##TITLE=" + one_line(title) + "\n";
    text += "##JCAMP-DX=5.01\n";
    text += "##DATA TYPE=NMR SPECTRUM\n";
    text += "##DATA CLASS=XYDATA\n";
    text += "##ORIGIN=Tessaly simulation\n";
    text += "##OWNER=-\n";
    text += "##.OBSERVE FREQUENCY=" + shortest_text(acq.frequency) + "\n";
    text += "##.OBSERVE NUCLEUS=^1H\n";
    text += "##XUNITS=HZ\n";
    text += "##YUNITS=ARBITRARY UNITS\n";
    text += "##XFACTOR=1\n";
    text += "##YFACTOR=" + shortest_text(yfactor) + "\n";
    text += "##FIRSTX=" + shortest_text(acq.fromHz) + "\n";
    // The X of the last point, not the end of the window: 4 points over 400 Hz from 0 have a
    // DELTAX of 100 and a LASTX of 300.
    text += "##LASTX=" + shortest_text(acq.fromHz + (acq.np - 1) * deltax) + "\n";
    text += "##DELTAX=" + shortest_text(deltax) + "\n";
    text += "##FIRSTY=" + shortest_text(firsty) + "\n";
    text += "##NPOINTS=" + std::to_string(acq.np) + "\n";
    return text;
}

}  // namespace

std::string csv_text(const quorvex::List<double>& x, const quorvex::List<double>& y, AxisUnits units) {
    std::string text = units == AxisUnits::Hz ? "hz,intensity\n" : "ppm,intensity\n";
    text.reserve(static_cast<std::size_t>(y.size()) * 48);
    // The loop runs over y, so x must have at least as many points.
    for (unsigned k = 0; k < y.size(); ++k) {
        text += shortest_text(x[k]);
        text += ',';
        text += shortest_text(y[k]);
        text += '\n';
    }
    return text;
}

std::string jcamp_text(const std::string& title, const Acquisition& acq, const quorvex::List<double>& y) {
    const double largest = largest_magnitude(y);
    // An empty spectrum (every line outside) still needs a usable factor.
    const double yfactor = largest > 0.0 ? largest / kJcampYScale : 1.0;
    const double deltax = acq.swHz / acq.np;
    // With a largest magnitude of 2 the factor is 2e-9, so 0.5 is written as 250000000.
    const auto scaled = [&](unsigned k) { return static_cast<long long>(std::llround(y[k] / yfactor)); };

    // FIRSTY is taken from the rounded integer, not from y[0], so it matches what a reader gets
    // from the first data value times YFACTOR.
    std::string text = jcamp_header(title, acq, yfactor, y.empty() ? 0.0 : scaled(0) * yfactor);
    text += "##XYDATA=(X++(Y..Y))\n";
    std::string line;
    for (unsigned k = 0; k < y.size(); ++k) {
        const std::string value = std::to_string(scaled(k));
        // The 1 counts the space before the value. The length is tested before appending, so a
        // value that would pass 80 characters opens a new line, with its own X.
        if (!line.empty() && line.size() + 1 + value.size() > kJcampLineLength) {
            text += line + '\n';
            line.clear();
        }
        // X of the line's first point, on the same grid as FIRSTX + k·DELTAX.
        if (line.empty()) line = shortest_text(acq.fromHz + k * deltax);
        line += ' ' + value;
    }
    // The loop writes a line only when the next value does not fit, so the last one is still
    // pending here.
    if (!line.empty()) text += line + '\n';
    text += "##END=\n";
    return text;
}

}  // namespace tessaly
