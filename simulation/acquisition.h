// The settings of one simulated spectrum and the numbers derived from them,
// in one place for the window, tessaly-sim, the tools and the tests: the
// points and spectral width they give, and the abscissa on which the points
// lie. Their ranges are in limits.h.
#ifndef TESSALY_SIMULATION_ACQUISITION_H
#define TESSALY_SIMULATION_ACQUISITION_H

#include "quorvex/base/list.h"
#include "simulation/limits.h"

namespace tessaly {

// What a user sets: frequency, line width and its Gaussian share, points and spectral width. The
// defaults are the window's.
struct SpectrumSettings {
    double frequency = 500.0;    // MHz
    double lineWidth = 1.0;      // Hz, full width at half height
    int pointsK = 64;            // points in units of 1024
    double widthPpm = 12.0;      // spectral width
    double gaussianShare = 0.0;  // η of the pseudo-Voigt lines, in [0, 1]; 0 is pure Lorentzian
};

// The acquisition of one run: np points over [fromHz, fromHz + swHz), point k
// centred on fromHz + k·resolution. The window's spectrum starts at 0 Hz.
struct Acquisition {
    int np = 65536;              // points of the spectrum
    double frequency = 500.0;    // spectrometer frequency, MHz
    double swHz = 6000.0;        // spectral width, Hz
    double lineWidth = 1.0;      // full width at half height, Hz
    double fromHz = 0.0;         // centre of point 0
    double gaussianShare = 0.0;  // η: lines are (1 − η)·Lorentzian + η·Gaussian of lineWidth
    double resolution() const { return swHz / np; }
};

// The window's acquisition for `settings`: np = pointsK·1024, swHz =
// frequency·widthPpm, starting at 0 Hz.
Acquisition acquisition_of(const SpectrumSettings& settings);

enum class AxisUnits { Ppm, Hz };

// Spacing of the abscissa: resolution in Hz, or (swHz / frequency) / np in ppm
// (the operations in this order, so every caller gets the same doubles).
double abscissa_step(const Acquisition& acq, AxisUnits units);

// xvector := np items, item k = k·step.
void fill_abscissa(quorvex::List<double>& xvector, int np, double step);

// The abscissa of acq in units: point k at k·step, shifted by fromHz (in
// the same units) when the window does not start at 0.
quorvex::List<double> abscissa(const Acquisition& acq, AxisUnits units);

}  // namespace tessaly

#endif
