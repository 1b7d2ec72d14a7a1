// The Hamiltonian of N coupled protons in the product basis of dimension 2^N:
// the spin operators it is built from, cached per spin count, and its
// assembly from the window's parameter matrix.
#ifndef TESSALY_SIMULATION_HAMILTONIAN_H
#define TESSALY_SIMULATION_HAMILTONIAN_H

#include "quorvex/base/complex.h"
#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"

namespace tessaly {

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
// Not thread-safe: one thread simulates through it at a time.
const SpinOperators& spin_operators(int spins);

// h := Σ νᵢ·Izᵢ + Σ_{j<i} Jᵢⱼ·(Iᵢ·Iⱼ) in Hz with νᵢ = frequency·δᵢ, from the
// parameter matrix (row i: shift of spin i in ppm, then J(i, j) in Hz for
// j < i). h must be undefined on entry. Throws Mismatch "add_ip<N,N>" for
// operators of another spin count.
void assemble_hamiltonian(quorvex::Matrix<double>& h, const quorvex::Matrix<double>& parameters,
                          double frequency, const SpinOperators& operators);

}  // namespace tessaly

#endif
