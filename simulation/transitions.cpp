/*
 * Builds the Hamiltonian from the parameters, lets the library enumerate the transitions that F+
 * observes, and keeps those above the threshold with raw amplitudes, which stamped_amplitude
 * scales separately.
 */
#include "simulation/transitions.h"

#include <cmath>

#include "quorvex/spectrum/static_spectrum.h"
#include "simulation/hamiltonian.h"

namespace tessaly {

std::vector<Transition> collect_transitions(quorvex::StaticSpectrumED& spectrum) {
    std::vector<Transition> found;
    double amplitude = 0.0, frequency = 0.0;
    int row = 0, col = 0;
    // The amplitude belongs to <row|F+|col>, so col is stored as from and row as to.
    while (spectrum.next_transition(amplitude, frequency, row, col))
        if (amplitude > kAmplitudeThreshold) found.push_back({frequency, amplitude, col, row});
    return found;
}

std::vector<Transition> enumerate_transitions(const quorvex::Matrix<double>& parameters, double frequency) {
    const SpinOperators& operators = spin_operators(static_cast<int>(parameters.rows()));
    quorvex::Matrix<double> h;
    assemble_hamiltonian(h, parameters, frequency, operators);
    quorvex::StaticSpectrumED spectrum;
    spectrum.set_H(h);
    spectrum.observe(operators.fplus);
    return collect_transitions(spectrum);
}

double stamped_amplitude(const Transition& t, int spins) {
    // With 3 spins the divisor is 2^3 = 8.
    return t.amplitude / std::pow(2.0, spins);
}

}  // namespace tessaly
