// The observable transitions of a spin system as a list: what a run stamps,
// with the two eigenstates each line joins, for a table, a line list or a
// check of the spectral window.
#ifndef TESSALY_SIMULATION_TRANSITIONS_H
#define TESSALY_SIMULATION_TRANSITIONS_H

#include <vector>

#include "quorvex/base/matrix.h"

namespace quorvex {
class StaticSpectrumED;
}

namespace tessaly {

// Raw amplitudes at or below this are never stamped.
constexpr double kAmplitudeThreshold = 0.0001;

// One line of the spectrum: |<to|F+|from>|² at E(to) − E(from). States are
// numbered as the eigensystem of the Hamiltonian returns them (not sorted).
struct Transition {
    double frequency;  // Hz, on the scale of the Hamiltonian (δ·frequency for an isolated spin)
    double amplitude;  // raw; the spectrum stamps amplitude / 2^N
    int from;          // eigenstate F+ raises from
    int to;            // eigenstate it raises to
};

// Every transition of `spectrum` (observed, enumeration not yet begun) whose
// raw amplitude exceeds kAmplitudeThreshold, in its enumeration order.
// Consumes the enumeration.
std::vector<Transition> collect_transitions(quorvex::StaticSpectrumED& spectrum);

// The transitions of the system `parameters` (row i: shift of spin i in ppm,
// then J(i, j) in Hz for j < i) at `frequency` MHz. Throws the library's
// exceptions.
std::vector<Transition> enumerate_transitions(const quorvex::Matrix<double>& parameters, double frequency);

// The height a transition is stamped with: amplitude / 2^spins.
double stamped_amplitude(const Transition& t, int spins);

}  // namespace tessaly

#endif
