/*
 * Runs one simulation from parameter matrix to spectrum: transitions are enumerated, scaled into
 * lines and stamped, and the transitions are kept beside the spectrum.
 */
#include "simulation/simulation.h"

#include <cmath>

#include "simulation/stamping.h"

namespace tessaly {

std::vector<StampedLine> stamped_lines(const std::vector<Transition>& transitions, int spins) {
    // The number of states doubles with each spin, so with 3 spins a raw amplitude of 4 becomes 4
    // / 8 = 0.5.
    const double scale = std::pow(2.0, spins);
    std::vector<StampedLine> lines;
    lines.reserve(transitions.size());
    for (const Transition& t : transitions) lines.push_back({t.amplitude / scale, t.frequency});
    return lines;
}

SimulationResult simulate(const quorvex::Matrix<double>& parameters, const Acquisition& acq) {
    SimulationResult result;
    // Set before stamping, which needs it for the scale.
    result.spins = static_cast<int>(parameters.rows());
    result.transitions = enumerate_transitions(parameters, acq.frequency);
    stamp_spectrum(result.spectrum, stamped_lines(result.transitions, result.spins), acq);
    return result;
}

void simulate_spectrum(quorvex::List<double>& yvector, const quorvex::Matrix<double>& parameters,
                       const Acquisition& acq) {
    SimulationResult result = simulate(parameters, acq);
    yvector.swap(result.spectrum);
}

}  // namespace tessaly
