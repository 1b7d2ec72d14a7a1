/*
 * Takes a spin system through acquisition, parameters and simulation, then measures how much of
 * the result the spectral window misses. The loss is computed from a filled run, whose parameter
 * matrix also supplies the spin count.
 */
#include "sim/simulationrun.h"

#include <QString>
#include <string>
#include <utility>

#include "sim/inputerror.h"
#include "simulation/spinsystem.h"

namespace tessaly {

SimulationRun run_simulation(const SpinSystem& system) {
    std::string why;
    // Checked before any computing, with the reason passed on into the message.
    if (!fits_window_path(system, &why))
        throw InputError(
            QStringLiteral("groups, other nuclei and more than %1 spins need the block path, which "
                           "tessaly-sim does not have yet (%2)")
                .arg(limits::kMaxWindowSpins)
                .arg(QString::fromStdString(why)));
    SimulationRun run;
    run.acquisition = acquisition_of(system.settings);
    run.parameters = window_parameters(system);
    SimulationResult result = simulate(run.parameters, run.acquisition);
    run.yvector.swap(result.spectrum);
    run.transitions = std::move(result.transitions);
    return run;
}

WindowLoss lines_outside_window(const SimulationRun& run) {
    const Acquisition& acq = run.acquisition;
    // Half a bin is added so that bin 0 is centred on zero. With 1000 points over 1000 Hz, a line
    // at -0.5 Hz scales to 0 and is inside, while one at 999.5 Hz scales to 1000 and is lost.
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
