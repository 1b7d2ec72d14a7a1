// The truncated Lorentzian every line is stamped with, and the Gaussian that
// joins it in a pseudo-Voigt line.
#ifndef TESSALY_SIMULATION_LINESHAPE_H
#define TESSALY_SIMULATION_LINESHAPE_H

#include <cstdint>

#include "quorvex/base/list.h"
#include "simulation/acquisition.h"

namespace tessaly {

// Height of a Lorentzian of full width `lineWidth` at `offset_points`·resolution
// from its centre: 1 / (1 + (2·offset·resolution / lineWidth)²).
double lorentzian_height(double offset_points, double resolution, double lineWidth);

// lineshape[i] = lorentzian_height(i, resolution, lineWidth) for every item.
void fill_lorentzian(quorvex::List<double>& lineshape, double lineWidth, double resolution);

// Height of a Gaussian of full width `lineWidth` at half height at
// `offset_points`·resolution from its centre: 2^(−4·(offset·resolution / lineWidth)²).
double gaussian_height(double offset_points, double resolution, double lineWidth);

// Samples to each side of a line's Gaussian part: trunc(kGaussianReach·lineWidth
// / resolution), at least 1. kGaussianReach widths out the Gaussian is at
// 2^−64 of its height, below a double's resolution of the peak, so the cut
// changes no sum by more than rounding does.
inline constexpr double kGaussianReach = 4.0;
std::int64_t gaussian_length(const Acquisition& acq);

// Samples to each side of a line's centre: trunc(10·lineWidth / resolution),
// at least 1, so a line narrower than one point still has its centre sample.
std::int64_t line_length(const Acquisition& acq);

}  // namespace tessaly

#endif
