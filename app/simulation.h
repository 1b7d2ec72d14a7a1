// The numerical pipeline of one simulation run, free of widgets so that the
// window, tests and benchmarks drive the same code: Hamiltonian of N coupled
// protons, exact diagonalisation, transitions, Lorentzian stamping.
#ifndef TESSALY_APP_SIMULATION_H
#define TESSALY_APP_SIMULATION_H

#include <cstdint>

#include "quorvex/base/complex.h"
#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"
#include "quorvex/spectrum/static_spectrum.h"

namespace tessaly {

// Acquisition settings of one run.
struct Acquisition {
    int np = 65536;            // points of the spectrum
    double frequency = 500.0;  // spectrometer frequency, MHz
    double swHz = 6000.0;      // spectral width, Hz
    double lineWidth = 1.0;    // full width at half height, Hz
    double resolution() const { return swHz / np; }
};

// The spin operators of N protons, all in the product basis of dimension 2^N.
struct SpinOperators {
    unsigned spins = 0;
    quorvex::Matrix<quorvex::complex> fplus;           // total raising operator F+
    quorvex::List<quorvex::List<double>> zeeman;       // Iz diagonal of each spin
    quorvex::List<quorvex::Matrix<double>> couplings;  // N x N grid: (i, j) = Re(I_i·I_j) for j < i
};

// dest := the operators of `spins` protons. Throws InvalidParameter
// "Matrix<T>::create: rows/cols cannot be <=0" for fewer than one spin.
void build_spin_operators(SpinOperators& dest, int spins);

// The process-wide operators of `spins` protons, rebuilt only when the spin
// count differs from the last call's. The reference stays valid until then.
const SpinOperators& spin_operators(int spins);

// h := Σ νᵢ·Izᵢ + Σ_{j<i} Jᵢⱼ·(Iᵢ·Iⱼ) in Hz with νᵢ = frequency·δᵢ, from the
// parameter matrix (see simulate_spectrum). h must be undefined on entry.
// Throws Mismatch "add_ip<N,N>" for operators of another spin count.
void assemble_hamiltonian(quorvex::Matrix<double>& h, const quorvex::Matrix<double>& parameters,
                          double frequency, const SpinOperators& operators);

// Computes the spectrum of the spin system `parameters` (row i: shift of spin i
// in ppm, then J(i, j) in Hz for j < i) into `yvector`, which is re-created as
// np zeros first. Throws the library's exceptions; yvector is only touched once
// the Hamiltonian has been diagonalised.
void simulate_spectrum(quorvex::List<double>& yvector, const quorvex::Matrix<double>& parameters,
                       const Acquisition& acq);

// Samples to each side of a line's centre: trunc(10·lineWidth / resolution), at least 1.
std::int64_t line_length(const Acquisition& acq);

// Zero-fills yvector to np points and stamps every transition whose raw
// amplitude exceeds 0.0001, divided by 2^spins, as a Lorentzian line.
void stamp_spectrum(quorvex::List<double>& yvector, quorvex::SpectrumIterator<double>& transitions, int spins,
                    const Acquisition& acq);

// lineshape[i] = 1 / (1 + (2·i·resolution / lineWidth)²) for every item.
void fill_lorentzian(quorvex::List<double>& lineshape, double lineWidth, double resolution);

// xvector := np items, item k = k·step.
void fill_abscissa(quorvex::List<double>& xvector, int np, double step);

}  // namespace tessaly

#endif
