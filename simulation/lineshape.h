// The truncated Lorentzian every line is stamped with.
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

// Samples to each side of a line's centre: trunc(10·lineWidth / resolution),
// at least 1, so a line narrower than one point still has its centre sample.
std::int64_t line_length(const Acquisition& acq);

}  // namespace tessaly

#endif
