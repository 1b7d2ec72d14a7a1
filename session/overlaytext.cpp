/*
 * Builds CSV tables in one string, with numbers passing through shortest_text. The overlay's table
 * derives Hz from ppm with the caller's frequency, whereas the measured table takes the stored hz
 * column.
 */
#include "session/overlaytext.h"

#include <vector>

#include "simulation/linetable.h"

namespace tessaly {

std::string overlay_csv_text(const Overlay& overlay, AxisUnits units, double frequency) {
    const std::vector<double>& ppm = overlay.measured.ppm;
    const double unit = units == AxisUnits::Hz ? frequency : 1.0;
    std::string text =
        units == AxisUnits::Hz ? "hz,intensity,measured,residual\n" : "ppm,intensity,measured,residual\n";
    text.reserve(ppm.size() * 96);
    // The other three columns are indexed by ppm's positions, so each needs at least as many
    // values as ppm.
    for (std::size_t k = 0; k < ppm.size(); ++k)
        text += shortest_text(ppm[k] * unit) + ',' + shortest_text(overlay.simulated[k]) + ',' +
                shortest_text(overlay.measured.y[k]) + ',' + shortest_text(overlay.residual[k]) + '\n';
    return text;
}

std::string measured_csv_text(const MeasuredSpectrum& measured, AxisUnits units) {
    const std::vector<double>& x = units == AxisUnits::Hz ? measured.hz : measured.ppm;
    std::string text = units == AxisUnits::Hz ? "hz,intensity\n" : "ppm,intensity\n";
    text.reserve(x.size() * 48);
    for (std::size_t k = 0; k < x.size(); ++k) text += shortest_text(x[k]) + ',' + shortest_text(measured.y[k]) + '\n';
    return text;
}

}  // namespace tessaly
