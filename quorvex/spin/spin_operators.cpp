#include "quorvex/spin/spin_operators.h"

#include <cmath>
#include <cstring>

namespace quorvex {

namespace {
constexpr int kHalfOpCount = 8;

Matrix<complex> matrix_2x2(complex a00, complex a01, complex a10, complex a11) {
    Matrix<complex> m(2, 2, complex());
    m(0, 0) = a00;
    m(0, 1) = a01;
    m(1, 0) = a10;
    m(1, 1) = a11;
    return m;
}

// Built on first use rather than as namespace-scope objects, so a static
// initialiser in another file may ask for them before this file's own run.
const Matrix<complex>* halfops() {
    static const Matrix<complex> ops[kHalfOpCount] = {
        matrix_2x2(1.0, 0.0, 0.0, 1.0),                               // i
        matrix_2x2(1.0, 0.0, 0.0, 0.0),                               // a
        matrix_2x2(0.0, 0.0, 0.0, 1.0),                               // b
        matrix_2x2(0.0, 0.5, 0.5, 0.0),                               // x
        matrix_2x2(0.0, complex(0.0, -0.5), complex(0.0, 0.5), 0.0),  // y
        matrix_2x2(0.5, 0.0, 0.0, -0.5),                              // z, c
        matrix_2x2(0.0, 1.0, 0.0, 0.0),                               // +
        matrix_2x2(0.0, 0.0, 1.0, 0.0),                               // -
    };
    return ops;
}

// ... and built before main all the same, so the first simulation pays nothing.
[[maybe_unused]] const Matrix<complex>* const halfops_at_startup = halfops();

// The slot of `op` in halfops(): its position in "iabxyz+-", letters in
// either case, with `c` read as `z` (for a spin-1/2 they coincide).
int halfop_index(char op) {
    static constexpr char kOrder[] = "iabxyz+-";
    if (op >= 'A' && op <= 'Z') op = static_cast<char>(op - 'A' + 'a');
    if (op == 'c') op = 'z';
    const char* at = op != '\0' ? std::strchr(kOrder, op) : nullptr;
    return at != nullptr ? static_cast<int>(at - kOrder) : -1;
}

// The checks of spinop for a spin other than 1/2, in their order, so that a
// bad request is refused before the destination is touched.
void check_spinop(int states, char op) {
    if (op == 'a' || op == 'b' || states <= 0) throw InvalidParameter("spinop");
    if (op == 'i') return;
    if (states == 1) throw Failed("Only operator for spin=0 is 'i'");
    if (op == 'c') {
        if (states % 2 != 0) throw Failed("'c' only valid for half-integer nuclei");
        return;
    }
    if (op == '\0' || std::strchr("xyz+-", op) == nullptr) throw InvalidParameter("spinop: invalid operator");
}

// Sets the ladder elements of op ∈ {+, -, x, y} into a zeroed dest:
// ⟨m|I+|m+1⟩ = sqrt(I(I+1) - μ(μ+1)), μ = I - 1 - m.
void fill_ladder(Matrix<complex>& dest, int states, char op, double coeff) {
    const double I = 0.5 * (states - 1);
    for (int k = 0; k + 1 < states; ++k) {
        const double mu = I - 1.0 - k;
        const double v = coeff * std::sqrt(I * (I + 1.0) - mu * (mu + 1.0));
        switch (op) {
            case '+':
                dest(k, k + 1) = v;
                break;
            case '-':
                dest(k + 1, k) = v;
                break;
            case 'x':
                dest(k, k + 1) = dest(k + 1, k) = 0.5 * v;
                break;
            default:  // y
                dest(k + 1, k) = complex(0.0, 0.5 * v);
                dest(k, k + 1) = complex(0.0, -0.5 * v);
        }
    }
}
}  // namespace

const Matrix<complex>& spinhalfop(char op) {
    const int index = halfop_index(op);
    if (index < 0) throw InvalidParameter("spinhalfop: invalid operator type");
    return halfops()[index];
}

void spinop(Matrix<complex>& dest, int states, char op, double coeff) {
    if (states == 2) {
        dest = spinhalfop(op);
        if (coeff != 1.0) dest *= coeff;
        return;
    }
    check_spinop(states, op);
    dest.create(states, states, complex());
    const double I = 0.5 * (states - 1);
    switch (op) {
        case 'i':
            for (int m = 0; m < states; ++m) dest(m, m) = coeff;
            return;
        case 'z':
            for (int m = 0; m < states; ++m) dest(m, m) = coeff * (I - m);
            return;
        case 'c':
            dest(states / 2 - 1, states / 2 - 1) = 0.5 * coeff;
            dest(states / 2, states / 2) = -0.5 * coeff;
            return;
        default:
            fill_ladder(dest, states, op, coeff);
    }
}

void zspinop(List<double>& dest, int states, double coeff) {
    if (states < 0) throw InvalidParameter("zspinop");
    dest.create(states);
    double value = -0.5 * (states - 1) * coeff;
    for (int m = states; m-- > 0; value += coeff) dest[m] = value;
}

Matrix<complex> total_spinop(const basespin_system& sys, unsigned nucleus, char op) {
    Matrix<complex> sum;
    for (unsigned k = sys.spin_count(); k-- > 0;)
        if (nucleus == 0 || sys.spin_at(k).nucleus() == nucleus) sys.mla_I(sum, 1.0, k, op);
    if (!sum.defined()) sum.create(static_cast<int>(sys.rows()), static_cast<int>(sys.cols()), complex());
    return sum;
}

List<double> spin_zdiagonal(const basespin_system& sys, unsigned k) {
    List<double> diag(static_cast<int>(sys.rows()), 0.0);
    sys.mla_zdiag(diag, 1.0, k);
    return diag;
}

Matrix<complex> isotropic_coupling_op(const basespin_system& sys, unsigned i, unsigned j) {
    Matrix<complex> coupling;
    sys.mla_I(coupling, 1.0, i, 'z', j, 'z');
    if (sys.spin_at(i).nucleus() == sys.spin_at(j).nucleus()) {
        sys.mla_I(coupling, 0.5, i, '+', j, '-');
        sys.mla_I(coupling, 0.5, i, '-', j, '+');
    }
    return coupling;
}

}  // namespace quorvex
