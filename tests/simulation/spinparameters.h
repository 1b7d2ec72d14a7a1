// The parameter matrix the window's table produces, from plain lists: shifts
// in ppm, and couplings in Hz as a lower triangle (j[i][k] for k < i).
#ifndef TESSALY_TESTS_APP_SPINPARAMETERS_H
#define TESSALY_TESTS_APP_SPINPARAMETERS_H

#include <vector>

#include "quorvex/base/matrix.h"

inline quorvex::Matrix<double> spin_parameters(const std::vector<double>& shifts,
                                               const std::vector<std::vector<double>>& j = {}) {
    const int n = static_cast<int>(shifts.size());
    quorvex::Matrix<double> p(n, n + 1, 0.0);
    for (int i = 0; i < n; ++i) {
        p(i, 0) = shifts[i];
        for (int k = 0; k < i && i < static_cast<int>(j.size()); ++k) p(i, k + 1) = j[i][k];
    }
    return p;
}

#endif
