// A simulated spectrum on another abscissa than its own: at the points of a
// measured spectrum, for overlays, residuals and the CSV of both.
#ifndef TESSALY_SIMULATION_SPECTRUMAT_H
#define TESSALY_SIMULATION_SPECTRUMAT_H

#include <vector>

#include "simulation/linestamper.h"
#include "simulation/stamping.h"

namespace tessaly {

// The lines (stamped heights, frequencies in Hz at `frequency` MHz) as
// Lorentzians of full width lineWidth at the points ppm, which must ascend;
// pseudo-Voigt lines with a Gaussian share η = gaussianShare > 0, as
// stamp_spectrum makes them.
// Evenly spaced points (to 1e-6 of a spacing) are stamped exactly as a
// spectrum of their own window; others take each line's shape at their own
// positions, out to ten widths as stamping does.
std::vector<double> spectrum_at(const std::vector<StampedLine>& lines, double frequency, double lineWidth,
                                const std::vector<double>& ppm, double gaussianShare = 0.0);

// The same for lines of several shapes: the sum over the batches, each of
// its own width and share. One batch gives the call above's values.
std::vector<double> spectrum_at(const std::vector<ShapedLines>& batches, double frequency,
                                const std::vector<double>& ppm);

// The factor a that brings a·simulated closest to measured (least squares)
// over the points with low <= ppm <= high; 0 when the simulation has no
// intensity there.
double least_squares_scale(const std::vector<double>& simulated, const std::vector<double>& measured,
                           const std::vector<double>& ppm, double low, double high);

}  // namespace tessaly

#endif
