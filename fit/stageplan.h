// The plan of a fit's stages: the broadening of each, when the last one has
// converged, and the robust loss of each. Internal to the fitting library.
#ifndef TESSALY_FIT_STAGEPLAN_H
#define TESSALY_FIT_STAGEPLAN_H

#include <ceres/loss_function.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "fit/fit.h"

namespace tessaly {

// The median distance of neighbouring points; hz ascending, 2 points or more.
double median_spacing(const std::vector<double>& hz);

// The stages' Gaussian FWHMs in Hz, ending with 0: request.broadeningHz (0
// appended if missing), or from the broadest, the larger of 0.04 ppm and 4 Hz,
// each next a third of the last down to half the start's line width. Stages
// narrower than two point spacings are left out. Throws FitError for a
// negative broadening.
std::vector<double> stage_widths(const FitRequest& request, double observeMHz, double spacing);

// Ceres' relative function tolerance for the last stage over `points` points.
double final_function_tolerance(std::size_t points);

// The scale of a stage's robust loss for noise σ and a starting misfit (root
// mean square), and the loss of that scale (null for Loss::None or scale 0).
double loss_scale(Loss loss, double noise, double misfit);
std::unique_ptr<ceres::LossFunction> make_loss(Loss loss, double scale);

}  // namespace tessaly

#endif
