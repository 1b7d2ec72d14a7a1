/*
 * Evaluates a list of lines at given ppm positions and fits a simulated curve's height to a
 * measured one. An even grid is handed to stamp_spectrum as a window of its own; any other grid
 * gets each line's shape summed point by point within its reach. The overload for batches calls
 * the first once per shape and adds the results.
 */
#include "simulation/spectrumat.h"

#include <algorithm>
#include <cmath>

#include "simulation/lineshape.h"
#include "simulation/stamping.h"

namespace tessaly {

namespace {

bool evenly_spaced(const std::vector<double>& ppm) {
    const std::size_t n = ppm.size();
    // A single point has no spacing. Sending it down the general path also avoids dividing by n -
    // 1 = 0 in spectrum_at.
    if (n < 2) return false;
    const double step = (ppm[n - 1] - ppm[0]) / static_cast<double>(n - 1);
    // Refuses descending or coinciding end points, and NaN as well.
    if (!(step > 0.0)) return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::fabs(ppm[k] - (ppm[0] + static_cast<double>(k) * step)) > 1e-6 * step) return false;
    return true;
}

}  // namespace

std::vector<double> spectrum_at(const std::vector<StampedLine>& lines, double frequency, double lineWidth,
                                const std::vector<double>& ppm, double gaussianShare) {
    const std::size_t n = ppm.size();
    std::vector<double> y(n, 0.0);
    if (n == 0) return y;
    if (evenly_spaced(ppm)) {
        Acquisition acq;
        acq.np = static_cast<int>(n);
        acq.frequency = frequency;
        // The window is one step wider than the distance between the end points, since np points
        // have a spacing of swHz/np. Five points from 0 to 4 ppm at 100 MHz give 4 * 100 * 5 / 4 =
        // 500 Hz, so a step of 100 Hz, or 1 ppm.
        acq.swHz = (ppm[n - 1] - ppm[0]) * frequency * static_cast<double>(n) / static_cast<double>(n - 1);
        acq.fromHz = ppm[0] * frequency;
        acq.lineWidth = lineWidth;
        acq.gaussianShare = gaussianShare;
        quorvex::List<double> stamped;
        stamp_spectrum(stamped, lines, acq);
        std::copy(stamped.begin(), stamped.end(), y.begin());
        return y;
    }
    const double reach = 10.0 * lineWidth / frequency;  // ppm
    for (const StampedLine& line : lines) {
        const double centre = line.frequency / frequency;
        // The binary search needs ascending ppm; it skips straight to the first point within
        // reach, and the loop stops at the first one beyond it.
        auto k = std::lower_bound(ppm.begin(), ppm.end(), centre - reach);
        for (; k != ppm.end() && *k <= centre + reach; ++k) {
            const double offset = (*k - centre) * frequency;  // Hz
            double height = lorentzian_height(offset, 1.0, lineWidth);
            if (gaussianShare > 0.0)
                height =
                    (1.0 - gaussianShare) * height + gaussianShare * gaussian_height(offset, 1.0, lineWidth);
            y[static_cast<std::size_t>(k - ppm.begin())] += line.amplitude * height;
        }
    }
    return y;
}

std::vector<double> spectrum_at(const std::vector<ShapedLines>& batches, double frequency,
                                const std::vector<double>& ppm) {
    std::vector<double> y(ppm.size(), 0.0);
    for (const ShapedLines& b : batches) {
        const std::vector<double> part =
            spectrum_at(b.lines, frequency, b.shape.lineWidth, ppm, b.shape.gaussianShare);
        if (batches.size() == 1) return part;
        for (std::size_t k = 0; k < y.size(); ++k) y[k] += part[k];
    }
    return y;
}

double least_squares_scale(const std::vector<double>& simulated, const std::vector<double>& measured,
                           const std::vector<double>& ppm, double low, double high) {
    double sm = 0.0, ss = 0.0;
    const std::size_t n = std::min({simulated.size(), measured.size(), ppm.size()});
    for (std::size_t k = 0; k < n; ++k) {
        if (ppm[k] < low || ppm[k] > high) continue;
        sm += simulated[k] * measured[k];
        ss += simulated[k] * simulated[k];
    }
    // Setting the derivative of the squared difference to zero gives a = sm / ss: simulated {1, 2}
    // against measured {2, 4} gives 10 / 5 = 2.
    return ss > 0.0 ? sm / ss : 0.0;
}

}  // namespace tessaly
