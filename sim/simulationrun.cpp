#include "sim/simulationrun.h"

#include "sim/spinsystemfile.h"

namespace tessaly {

SimulationRun run_simulation(const SpinSystem& system) {
    SimulationRun run;
    run.acquisition = system.acquisition();
    run.parameters = system.parameters();
    simulate_spectrum(run.yvector, run.parameters, run.acquisition);
    run.transitions = enumerate_transitions(run.parameters, run.acquisition.frequency);
    return run;
}

quorvex::List<double> abscissa(const Acquisition& acq, AxisUnits units) {
    // The same operations as the window, so that both give the same doubles.
    const double step = units == AxisUnits::Hz ? acq.swHz / acq.np : acq.swHz / acq.frequency / acq.np;
    quorvex::List<double> x;
    fill_abscissa(x, acq.np, step);
    return x;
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
        // Offsets in (−1, 0) still truncate into bin 0; NaN is outside too.
        const double scaled = (t.frequency + binWidth / 2.0) * binsPerHz;
        if (scaled > -1.0 && scaled < acq.np) continue;
        ++loss.lost;
        loss.lostIntensity += height;
    }
    return loss;
}

}  // namespace tessaly
