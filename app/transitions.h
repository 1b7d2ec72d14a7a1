// The observable transitions of a proton system, one by one with the two
// eigenstates they join: what simulate_spectrum stamps, as a list that a
// table or a check of the spectral window can read.
#ifndef TESSALY_APP_TRANSITIONS_H
#define TESSALY_APP_TRANSITIONS_H

#include <vector>

#include "quorvex/base/matrix.h"

namespace tessaly {

// Raw amplitudes at or below this are never stamped (the cut of stamp_spectrum).
constexpr double kAmplitudeThreshold = 0.0001;

// One line of the spectrum: |<to|F+|from>|² at E(to) − E(from). States are
// numbered as the eigensystem of the Hamiltonian returns them (not sorted).
struct Transition {
    double frequency;  // Hz, on the scale of the Hamiltonian (δ·frequency for an isolated spin)
    double amplitude;  // raw; the spectrum stamps amplitude / 2^N
    int from;          // eigenstate F+ raises from
    int to;            // eigenstate it raises to
};

// Every transition of the system `parameters` (the matrix simulate_spectrum
// reads) at `frequency` MHz whose raw amplitude exceeds kAmplitudeThreshold,
// in the order simulate_spectrum stamps them. Throws the library's exceptions.
std::vector<Transition> enumerate_transitions(const quorvex::Matrix<double>& parameters, double frequency);

// The height a transition is stamped with: amplitude / 2^spins.
double stamped_amplitude(const Transition& t, int spins);

}  // namespace tessaly

#endif
