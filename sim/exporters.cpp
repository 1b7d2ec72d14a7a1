/*
 * Writes an overlay or a measured spectrum as CSV into a QByteArray: a header, then a row for each
 * measured point, with both writers formatting their numbers through exact.
 */
#include "sim/exporters.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

QByteArray exact(double v) {
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

QByteArray overlay_csv_text(const Overlay& overlay, AxisUnits units, double frequency) {
    const std::vector<double>& ppm = overlay.measured.ppm;
    // ppm times MHz is Hz: 2 ppm at 500 MHz becomes 1000.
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

}  // namespace tessaly
