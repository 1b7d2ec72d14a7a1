// One simulation run of N coupled protons, as the window and tessaly-sim do
// it: the Hamiltonian is diagonalised once, its observable transitions listed,
// and the same list stamped into the spectrum.
#ifndef TESSALY_SIMULATION_SIMULATION_H
#define TESSALY_SIMULATION_SIMULATION_H

#include <vector>

#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"
#include "simulation/acquisition.h"
#include "simulation/linestamper.h"
#include "simulation/transitions.h"

namespace tessaly {

struct SimulationResult {
    quorvex::List<double> spectrum;       // acq.np points
    std::vector<Transition> transitions;  // those stamped, in stamping order
    int spins = 0;
};

// The run for the system `parameters` (row i: shift of spin i in ppm, then
// J(i, j) in Hz for j < i) under acq. Throws the library's exceptions
// (InvalidParameter for an empty matrix, the eigensolver's Failed when it
// does not converge).
SimulationResult simulate(const quorvex::Matrix<double>& parameters, const Acquisition& acq);

// The spectrum of simulate into yvector, which is only touched once the
// Hamiltonian has been diagonalised.
void simulate_spectrum(quorvex::List<double>& yvector, const quorvex::Matrix<double>& parameters,
                       const Acquisition& acq);

// The lines a run stamps: each transition at its frequency with its raw
// amplitude divided by 2^spins.
std::vector<StampedLine> stamped_lines(const std::vector<Transition>& transitions, int spins);

}  // namespace tessaly

#endif
