#include "app/transitions.h"

#include <cmath>

#include "app/simulation.h"
#include "quorvex/spectrum/static_spectrum.h"

namespace tessaly {

std::vector<Transition> enumerate_transitions(const quorvex::Matrix<double>& parameters, double frequency) {
    const int n = static_cast<int>(parameters.rows());
    const SpinOperators& operators = spin_operators(n);
    quorvex::Matrix<double> h;
    assemble_hamiltonian(h, parameters, frequency, operators);
    quorvex::StaticSpectrumED spectrum;
    spectrum.set_H(h);
    spectrum.observe(operators.fplus);

    // The enumerator hands out amplitudes without their indices, so its
    // matrix is walked in its own order: down each column, column by column.
    // Both sides of the block share one eigenbasis.
    const quorvex::Matrix<double>& amplitudes = spectrum.amplitudes;
    const quorvex::Matrix<double>& energies = spectrum.first.frequencies;
    std::vector<Transition> found;
    for (unsigned col = 0; col < amplitudes.cols(); ++col) {
        for (unsigned row = 0; row < amplitudes.rows(); ++row) {
            const double a = amplitudes(row, col);
            if (a > kAmplitudeThreshold)
                found.push_back({energies(0, row) - energies(0, col), a, int(col), int(row)});
        }
    }
    return found;
}

double stamped_amplitude(const Transition& t, int spins) {
    return t.amplitude / std::pow(2.0, spins);
}

}  // namespace tessaly
