// A measured spectrum laid under a run: the simulation at the measured
// points, scaled to the measurement by least squares over the range in view,
// and what is left of the measurement (the residual). Both programs draw an
// overlay by this one rule, so the same two files give the same picture.
#ifndef TESSALY_SESSION_OVERLAY_H
#define TESSALY_SESSION_OVERLAY_H

#include <optional>
#include <vector>

#include "measured/measured_spectrum.h"

namespace tessaly {

struct SimulationRun;

// A range of the chemical-shift axis, in either order.
struct PpmRange {
    double from = 0.0;
    double to = 0.0;
};

struct Overlay {
    MeasuredSpectrum measured;
    std::vector<double> simulated;  // scale × the simulation, at measured.ppm
    std::vector<double> residual;   // measured.y − simulated
    double scale = 1.0;             // the pictures draw the run's spectrum scaled by it too
    double fromPpm = 0.0;           // the range the scale was fitted over
    double toPpm = 0.0;
};

// The overlay of `measured` on run, its scale fitted over `inView` (the
// run's whole window without one). A simulation without intensity there
// keeps scale 1.
Overlay make_overlay(const SimulationRun& run, MeasuredSpectrum measured,
                     std::optional<PpmRange> inView = std::nullopt);

}  // namespace tessaly

#endif
