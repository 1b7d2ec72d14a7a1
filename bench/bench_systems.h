// The spin systems and settings the pipeline benchmarks run on.
#ifndef TESSALY_BENCH_BENCH_SYSTEMS_H
#define TESSALY_BENCH_BENCH_SYSTEMS_H

#include <cmath>

#include "simulation/simulation.h"
#include "quorvex/base/matrix.h"

namespace bench {

// strong: N protons at 1.00, 1.01, ... ppm, every pair coupled by 7 Hz.
inline quorvex::Matrix<double> strong_system(int spins) {
    quorvex::Matrix<double> p(spins, spins + 1, 0.0);
    for (int i = 0; i < spins; ++i) {
        p(i, 0) = 1.00 + 0.01 * i;
        for (int j = 0; j < i; ++j) p(i, j + 1) = 7.0;
    }
    return p;
}

// chain7: 1.0, 1.2, ... 2.2 ppm; 7 Hz to neighbours, 2 Hz two apart, 0.5 Hz beyond.
inline quorvex::Matrix<double> chain_system() {
    const int spins = 7;
    quorvex::Matrix<double> p(spins, spins + 1, 0.0);
    for (int i = 0; i < spins; ++i) {
        p(i, 0) = 1.0 + 0.2 * i;
        for (int j = 0; j < i; ++j) p(i, j + 1) = i - j == 1 ? 7.0 : i - j == 2 ? 2.0 : 0.5;
    }
    return p;
}

// Settings as the window makes them.
inline tessaly::Acquisition acquisition(double frequency = 500.0, double swPpm = 12.0, int pointsK = 64,
                                        double lineWidth = 1.0) {
    return tessaly::acquisition_of({frequency, lineWidth, pointsK, swPpm});
}

}  // namespace bench

#endif
