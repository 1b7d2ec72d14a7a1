#include "sim/exporters.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// JCAMP-DX lines, including the X value, stay within this many characters.
constexpr int kJcampLineLength = 80;
// The largest |y| is written as an integer of about this size.
constexpr double kJcampYScale = 1e9;

QByteArray exact(double v) {
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

double largest_magnitude(const quorvex::List<double>& y) {
    double largest = 0.0;
    for (double v : y) largest = std::max(largest, std::fabs(v));
    return largest;
}

QByteArray jcamp_header(const QString& title, const Acquisition& acq, double yfactor, double firsty) {
    const double deltax = acq.swHz / acq.np;
    QByteArray text;
    // One line per record: a title may not spill into the next one.
    text += "##TITLE=" + title.simplified().toUtf8() + "\n";
    text += "##JCAMP-DX=5.01\n";
    text += "##DATA TYPE=NMR SPECTRUM\n";
    text += "##DATA CLASS=XYDATA\n";
    text += "##ORIGIN=Tessaly simulation\n";
    text += "##OWNER=-\n";
    text += "##.OBSERVE FREQUENCY=" + exact(acq.frequency) + "\n";
    text += "##.OBSERVE NUCLEUS=^1H\n";
    text += "##XUNITS=HZ\n";
    text += "##YUNITS=ARBITRARY UNITS\n";
    text += "##XFACTOR=1\n";
    text += "##YFACTOR=" + exact(yfactor) + "\n";
    text += "##FIRSTX=0\n";
    text += "##LASTX=" + exact((acq.np - 1) * deltax) + "\n";
    text += "##DELTAX=" + exact(deltax) + "\n";
    text += "##FIRSTY=" + exact(firsty) + "\n";
    text += "##NPOINTS=" + QByteArray::number(acq.np) + "\n";
    return text;
}

}  // namespace

QByteArray csv_text(const quorvex::List<double>& x, const quorvex::List<double>& y, AxisUnits units) {
    QByteArray text = units == AxisUnits::Hz ? "hz,intensity\n" : "ppm,intensity\n";
    text.reserve(int(y.size()) * 48);
    for (unsigned k = 0; k < y.size(); ++k) text += exact(x[k]) + ',' + exact(y[k]) + '\n';
    return text;
}

QByteArray overlay_csv_text(const Overlay& overlay, AxisUnits units, double frequency) {
    const std::vector<double>& ppm = overlay.measured.ppm;
    const double unit = units == AxisUnits::Hz ? frequency : 1.0;
    QByteArray text =
        units == AxisUnits::Hz ? "hz,intensity,measured,residual\n" : "ppm,intensity,measured,residual\n";
    text.reserve(int(ppm.size()) * 96);
    for (std::size_t k = 0; k < ppm.size(); ++k)
        text += exact(ppm[k] * unit) + ',' + exact(overlay.simulated[k]) + ',' +
                exact(overlay.measured.y[k]) + ',' + exact(overlay.residual[k]) + '\n';
    return text;
}

QByteArray measured_csv_text(const MeasuredSpectrum& measured, AxisUnits units) {
    const std::vector<double>& x = units == AxisUnits::Hz ? measured.hz : measured.ppm;
    QByteArray text = units == AxisUnits::Hz ? "hz,intensity\n" : "ppm,intensity\n";
    text.reserve(int(x.size()) * 48);
    for (std::size_t k = 0; k < x.size(); ++k) text += exact(x[k]) + ',' + exact(measured.y[k]) + '\n';
    return text;
}

QByteArray jcamp_text(const QString& title, const Acquisition& acq, const quorvex::List<double>& y) {
    const double largest = largest_magnitude(y);
    // An empty spectrum (every line outside) still needs a usable factor.
    const double yfactor = largest > 0.0 ? largest / kJcampYScale : 1.0;
    const double deltax = acq.swHz / acq.np;
    const auto scaled = [&](unsigned k) { return static_cast<long long>(std::llround(y[k] / yfactor)); };

    QByteArray text = jcamp_header(title, acq, yfactor, y.empty() ? 0.0 : scaled(0) * yfactor);
    text += "##XYDATA=(X++(Y..Y))\n";
    QByteArray line;
    for (unsigned k = 0; k < y.size(); ++k) {
        const QByteArray value = QByteArray::number(scaled(k));
        if (!line.isEmpty() && line.size() + 1 + value.size() > kJcampLineLength) {
            text += line + '\n';
            line.clear();
        }
        // X of the line's first point, on the same grid as FIRSTX + k·DELTAX.
        if (line.isEmpty()) line = exact(k * deltax);
        line += ' ' + value;
    }
    if (!line.isEmpty()) text += line + '\n';
    text += "##END=\n";
    return text;
}

}  // namespace tessaly
