// Test data for the plot: a store holding one Lorentzian line, filled by hand
// as the simulation would, so the plot can be driven without it.
#ifndef TESSALY_TESTS_PLOT_LORENTZIANSTORE_H
#define TESSALY_TESTS_PLOT_LORENTZIANSTORE_H

#include "plot/datastore.h"

// n points, x[k] = k * width / n, a line of height 1 and half width 0.05 at
// centre on a zero baseline. Two spins at 3 and 7 ppm, coupled by 7 Hz, 400 MHz.
inline void fillLorentzian(DataStore& store, int n = 1024, double width = 10.0, double centre = 5.0) {
    store.np = n;
    store.frequency = 400.0;
    store.swHz = width * store.frequency;
    store.xvector.create(n);
    store.yvector.create(n);
    for (int k = 0; k < n; ++k) {
        const double x = k * width / n;
        const double d = (x - centre) / 0.05;
        store.xvector[k] = x;
        store.yvector[k] = 1.0 / (1.0 + d * d);
    }
    store.parameters.create(2, 7, 0.0);
    store.parameters(0, 0) = 3.0;
    store.parameters(1, 0) = 7.0;
    store.parameters(1, 1) = 7.0;
    store.labels = QStringList{QStringLiteral("A"), QStringLiteral("B")};
}

#endif
