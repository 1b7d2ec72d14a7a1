// Seeded random matrices with items in [-1, 1), for tests that compare an
// operation with its definition.
#ifndef TESSALY_TESTS_QUORVEX_BASE_RANDOM_MATRIX_H
#define TESSALY_TESTS_QUORVEX_BASE_RANDOM_MATRIX_H

#include <random>

#include "quorvex/base/matrix.h"

namespace quorvex::test {

inline Matrix<double> random_real(int rows, int cols, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix<double> m;
    m.create(rows, cols);
    for (double& x : m) x = u(rng);
    return m;
}

inline Matrix<complex> random_complex(int rows, int cols, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Matrix<complex> m;
    m.create(rows, cols);
    for (complex& z : m) z = complex(u(rng), u(rng));
    return m;
}

}  // namespace quorvex::test

#endif
