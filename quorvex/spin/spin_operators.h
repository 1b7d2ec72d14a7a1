// Spin operators as dense matrices and real diagonals in the product basis of
// a spin system (see spin_system.h). Operators are dimensionless (units of ħ).
//
// Operator characters: `i` identity; `x`, `y`, `z` the Cartesian components;
// `+`, `-` the raising and lowering operators I± = Ix ± iIy; `a`, `b` the
// projections onto α and β (spin-1/2 only); `c` the central-transition z
// operator, ±1/2 on the states with z component ±1/2 (half-integer spins
// only). Spin-1/2 accepts the letters in either case, other spins only the
// lower-case ones.
//
// The embedding into the full space (expandop, mla_expandop) and the
// multiply-add builders (mla_I, mla_zdiag, mla_zzdiag) are members of
// basespin_system.
#ifndef QUORVEX_SPIN_SPIN_OPERATORS_H
#define QUORVEX_SPIN_SPIN_OPERATORS_H

#include "quorvex/base/complex.h"
#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"
#include "quorvex/spin/spin_system.h"

namespace quorvex {

// The cached 2x2 spin-1/2 matrix of `op`, built before main and never changed,
// so safe to read from any static initialiser. Throws InvalidParameter
// "spinhalfop: invalid operator type" for a character outside the table.
const Matrix<complex>& spinhalfop(char op);

// dest := coeff·op for a spin of `states` states, a states x states matrix
// with the single-spin numbering (row m has z component I - m), built from
// ⟨m|I+|m+1⟩ = sqrt(I(I+1) - μ(μ+1)), μ = I - 1 - m. Two states copy the
// cached matrix. Throws, before dest is touched: for states 2, as spinhalfop;
// InvalidParameter "spinop" for `a`/`b` or states <= 0; Failed "Only operator
// for spin=0 is 'i'" for one state and op not `i`; Failed "'c' only valid for
// half-integer nuclei" for `c` and odd states; InvalidParameter "spinop:
// invalid operator" for any other character.
void spinop(Matrix<complex>& dest, int states, char op, double coeff = 1.0);

// dest := `states` entries, entry m = coeff·(I - m), I = (states - 1)/2.
// Throws InvalidParameter "zspinop" for a negative state count.
void zspinop(List<double>& dest, int states, double coeff = 1.0);

// Σ op(k) over the spins of nucleus number `nucleus` (every spin for 0), as a
// rows() x cols() matrix; the zero matrix when no spin is selected.
Matrix<complex> total_spinop(const basespin_system& sys, unsigned nucleus, char op);

// Entry s = z component of spin k in product state s. Throws the "Bad spin
// index" error.
List<double> spin_zdiagonal(const basespin_system& sys, unsigned k);

// I_i·I_j = Iz_i Iz_j + ½(I+_i I-_j + I-_i I+_j) for spins of one nucleus;
// only the secular Iz_i Iz_j for spins of different nuclei, whose flip-flop
// terms average out. Real symmetric for any pair.
Matrix<complex> isotropic_coupling_op(const basespin_system& sys, unsigned i, unsigned j);

}  // namespace quorvex

#endif
