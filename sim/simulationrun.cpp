#include "sim/simulationrun.h"

#include <utility>

#include "sim/spinsystemfile.h"

namespace tessaly {

SimulationRun run_simulation(const SpinSystem& system) {
    SimulationRun run;
    run.acquisition = system.acquisition();
    run.parameters = system.parameters();
    SimulationResult result = simulate(run.parameters, run.acquisition);
    run.yvector.swap(result.spectrum);
    run.transitions = std::move(result.transitions);
    return run;
}

WindowLoss lines_outside_window(const SimulationRun& run) {
    const Acquisition& acq = run.acquisition;
    const double binWidth = acq.swHz / acq.np;
    const double binsPerHz = acq.np / acq.swHz;
    WindowLoss loss;
    for (const Transition& t : run.transitions) {
        const double height = stamped_amplitude(t, run.spins());
        ++loss.total;
        loss.totalIntensity += height;
        // NaN is outside too.
        const double scaled = (t.frequency + binWidth / 2.0) * binsPerHz;
        if (scaled >= 0.0 && scaled < acq.np) continue;
        ++loss.lost;
        loss.lostIntensity += height;
    }
    return loss;
}

}  // namespace tessaly
