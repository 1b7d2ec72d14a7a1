// The benchmark system: 7 protons at 1.00, 1.01, ... 1.06 ppm on a 500 MHz
// spectrometer, every pair coupled by 7 Hz, so strongly coupled throughout.
#ifndef TESSALY_BENCH_SPIN_HAMILTONIAN_H
#define TESSALY_BENCH_SPIN_HAMILTONIAN_H

#include "quorvex/base/matrix.h"
#include "quorvex/spin/spin_operators.h"
#include "quorvex/spin/spin_system.h"

namespace bench {

constexpr int kSpins = 7;
constexpr double kFrequencyMHz = 500.0;
constexpr double kCouplingHz = 7.0;

inline const quorvex::spin_system& benchmark_system() {
    static const quorvex::spin_system sys(kSpins, "1H");
    return sys;
}

// H = Σ ν_i·Iz_i + Σ_{j<i} J·I_i·I_j in Hz, 128 x 128.
inline quorvex::Matrix<double> benchmark_hamiltonian() {
    const quorvex::spin_system& sys = benchmark_system();
    const int n = static_cast<int>(sys.rows());
    quorvex::Matrix<double> H(n, n, 0.0);
    for (unsigned i = 0; i < kSpins; ++i) {
        const double nu = kFrequencyMHz * (1.00 + 0.01 * i);
        const quorvex::List<double> z = quorvex::spin_zdiagonal(sys, i);
        for (int s = 0; s < n; ++s) H(s, s) += nu * z[s];
        for (unsigned j = 0; j < i; ++j) {
            const quorvex::Matrix<quorvex::complex> c = quorvex::isotropic_coupling_op(sys, i, j);
            for (unsigned k = 0; k < H.size(); ++k) H.vector()[k] += kCouplingHz * c.vector()[k].re;
        }
    }
    return H;
}

}  // namespace bench

#endif
