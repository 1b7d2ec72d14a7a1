// The checks a fit makes of its request before anything is computed, and the
// frequency a system stands for. Internal to the fitting library.
#ifndef TESSALY_FIT_FITINPUT_H
#define TESSALY_FIT_FITINPUT_H

#include <string>
#include <utility>
#include <vector>

#include "fit/fit.h"

namespace tessaly {

// The observe frequency the system stands for: its 1H frequency scaled to the
// observed nucleus by the magnetogyric ratios. Throws FitError for an
// unknown nucleus.
double observe_frequency(const SpinSystem& system);

// The frequency in MHz at which `nucleus` resonates in the system's field.
// Throws FitError for an unknown nucleus.
double nucleus_frequency(const SpinSystem& system, const std::string& nucleus);

// The regions of `request` in ppm, each (low, high), or the whole measured
// spectrum when none are given. Throws FitError for inconsistent data
// (lengths, not a number, not ascending, no frequency), another nucleus or
// frequency than the system's (relative tolerance 1e-4), and a region
// reaching outside the measured spectrum.
std::vector<std::pair<double, double>> checked_regions(const FitRequest& request);

}  // namespace tessaly

#endif
