// A measured spectrum laid under a run: the simulation at the measured
// points, scaled to the measurement by least squares over the plotted range,
// and what is left of the measurement (the residual).
#ifndef TESSALY_SIM_OVERLAY_H
#define TESSALY_SIM_OVERLAY_H

#include <vector>

#include "measured/measured_spectrum.h"

namespace tessaly {

struct SimulationRun;
struct PlotSettings;

struct Overlay {
    MeasuredSpectrum measured;
    std::vector<double> simulated;  // scale × the simulation, at measured.ppm
    std::vector<double> residual;   // measured.y − simulated
    double scale = 1.0;             // the pictures draw the run's spectrum scaled by it too
    double fromPpm = 0.0;           // the range the scale was fitted over
    double toPpm = 0.0;
};

// The overlay of `measured` on run, fitted over the plotted range of plot
// (the run's whole window without one). A simulation without intensity
// there keeps scale 1.
Overlay make_overlay(const SimulationRun& run, MeasuredSpectrum measured, const PlotSettings& plot);

}  // namespace tessaly

#endif
