// One run of tessaly-sim: the spectrum the window would show for a spin
// system, the transitions stamped into it, and how much of them fell outside
// the spectral window.
#ifndef TESSALY_SIM_SIMULATIONRUN_H
#define TESSALY_SIM_SIMULATIONRUN_H

#include <vector>

#include "simulation/simulation.h"
#include "simulation/transitions.h"
#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"

namespace tessaly {

struct SpinSystem;

struct SimulationRun {
    Acquisition acquisition;
    quorvex::Matrix<double> parameters;
    quorvex::List<double> yvector;        // as the window's store holds it
    std::vector<Transition> transitions;  // those stamped, in stamping order

    int spins() const { return static_cast<int>(parameters.rows()); }
};

// Simulates `system` through the window's pipeline. Throws InputError for a
// system that pipeline cannot compute (see fits_window_path), else the
// library's exceptions.
SimulationRun run_simulation(const SpinSystem& system);

// Stamped transitions whose centre lies outside the spectrum's bins: bin k
// takes [(k − ½)·w, (k + ½)·w).
struct WindowLoss {
    int lost = 0;               // transitions outside
    int total = 0;              // transitions stamped
    double lostIntensity = 0;   // sum of their stamped amplitudes
    double totalIntensity = 0;  // the same over all transitions
};
WindowLoss lines_outside_window(const SimulationRun& run);

}  // namespace tessaly

#endif
