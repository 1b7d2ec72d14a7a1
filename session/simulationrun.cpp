/*
 * Turns a spin system, a mixture or a system under exchange into a SimulationRun, and counts the
 * lines that miss its window. The first two batch their lines by shape and stamp the batches into
 * yvector; the exchange path fills yvector directly and leaves lines and shapedLines empty, so
 * lines_outside_window reports zeros for it.
 */
#include "session/simulationrun.h"

#include <utility>

#include "exchange/exchangelines.h"
#include "exchange/exchangespectrum.h"
#include "simulation/grouplineshapes.h"
#include "simulation/linetable.h"
#include "simulation/mixturelines.h"
#include "simulation/simulation.h"
#include "simulation/spinsystem.h"
#include "simulation/stamping.h"

namespace tessaly {

SimulationRun run_simulation(const SpinSystem& system, const MoleculeOptions& molecule) {
    SimulationRun run;
    run.acquisition = acquisition_of(system.settings);
    if (fits_window_path(system)) run.parameters = window_parameters(system);
    MoleculeLines lines = molecule_lines(system, molecule);
    // The vector is moved out here, so code below must read run.lines and not lines.lines.
    run.lines = std::move(lines.lines);
    run.summary = molecule_summary(lines, molecule);
    run.warning = molecule_warning(lines, molecule);
    run.exact = lines.exact;
    run.shapedLines = lines_by_shape(system, stamped_lines(run.lines));
    stamp_shaped_spectrum(run.yvector, run.shapedLines, run.acquisition);
    run.groups = table_groups(system);
    return run;
}

SimulationRun run_simulation(const Mixture& mixture, const MoleculeOptions& molecule) {
    // A plain mixture leaves by the single-system path, which may also set parameters; the code
    // below leaves them undefined.
    if (mixture.plain) return run_simulation(molecule_system(mixture, 0), molecule);
    SimulationRun run;
    run.acquisition = acquisition_of(mixture.settings);
    MixtureLines lines = mixture_lines(mixture, molecule);
    run.lines = std::move(lines.lines);
    run.shapedLines = std::move(lines.shaped);
    run.groups = std::move(lines.groups);
    run.summary = std::move(lines.summary);
    run.warning = std::move(lines.warning);
    run.exact = lines.exact;
    stamp_shaped_spectrum(run.yvector, run.shapedLines, run.acquisition);
    return run;
}

SimulationRun run_exchange_simulation(const ExchangeSystem& system) {
    SimulationRun run;
    run.acquisition = acquisition_of(system.settings());
    exchange_spectrum(run.yvector, system);
    run.groups = table_groups(system.species.front().system);
    run.lineText = exchange_line_table(system);
    return run;
}

WindowLoss lines_outside_window(const SimulationRun& run) {
    const Acquisition& acq = run.acquisition;
    const double binWidth = acq.swHz / acq.np;
    // Bins are centred on their frequencies, hence the half bin added below. With fromHz 0, swHz
    // 1000 and np 1000, a line at -0.5 Hz scales to 0 and is inside, while one at 999.5 Hz scales
    // to 1000 and is lost.
    const double binsPerHz = acq.np / acq.swHz;
    WindowLoss loss;
    for (const BlockLine& line : run.lines) {
        ++loss.total;
        loss.totalIntensity += line.intensity;
        // NaN is outside too.
        const double scaled = (line.frequency - acq.fromHz + binWidth / 2.0) * binsPerHz;
        if (scaled >= 0.0 && scaled < acq.np) continue;
        ++loss.lost;
        loss.lostIntensity += line.intensity;
    }
    return loss;
}

}  // namespace tessaly
