// One run of tessaly-sim: the spectrum the window would show for a spin
// system, the transitions stamped into it, and how much of them fell outside
// the spectral window.
#ifndef TESSALY_SIM_SIMULATIONRUN_H
#define TESSALY_SIM_SIMULATIONRUN_H

#include <vector>

#include "app/simulation.h"
#include "app/transitions.h"
#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"

namespace tessaly {

struct SpinSystem;

enum class AxisUnits { Ppm, Hz };

struct SimulationRun {
    Acquisition acquisition;
    quorvex::Matrix<double> parameters;
    quorvex::List<double> yvector;        // as the window's store holds it
    std::vector<Transition> transitions;  // those stamped, in stamping order

    int spins() const { return static_cast<int>(parameters.rows()); }
};

// Simulates `system` through the window's pipeline. Throws the library's exceptions.
SimulationRun run_simulation(const SpinSystem& system);

// The window's abscissa: np points from 0, step swHz/np in Hz or that over
// the frequency in ppm.
quorvex::List<double> abscissa(const Acquisition& acq, AxisUnits units);

// Stamped transitions whose centre lies outside the spectrum's bins (the
// histogram's rule: bin k takes [(k − ½)·w, (k + ½)·w), bin 0 down to −1.5·w).
struct WindowLoss {
    int lost = 0;               // transitions outside
    int total = 0;              // transitions stamped
    double lostIntensity = 0;   // sum of their stamped amplitudes
    double totalIntensity = 0;  // the same over all transitions
};
WindowLoss lines_outside_window(const SimulationRun& run);

}  // namespace tessaly

#endif
