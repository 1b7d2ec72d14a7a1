/*
 * Derives a run's points and width from the user's settings and lays out the abscissa from them,
 * first as multiples of the step and then shifted to the window's origin.
 */
#include "simulation/acquisition.h"

namespace tessaly {

Acquisition acquisition_of(const SpectrumSettings& settings) {
    Acquisition acq;
    acq.np = settings.pointsK << 10;
    acq.frequency = settings.frequency;
    // MHz times ppm is Hz: 500 · 12 = 6000.
    acq.swHz = settings.frequency * settings.widthPpm;
    acq.lineWidth = settings.lineWidth;
    acq.gaussianShare = settings.gaussianShare;
    return acq;
}

double abscissa_step(const Acquisition& acq, AxisUnits units) {
    return units == AxisUnits::Hz ? acq.swHz / acq.np : acq.swHz / acq.frequency / acq.np;
}

void fill_abscissa(quorvex::List<double>& xvector, int np, double step) {
    xvector.create(np, 0.0);
    for (int k = 0; k < np; ++k) xvector[k] = k * step;
}

quorvex::List<double> abscissa(const Acquisition& acq, AxisUnits units) {
    quorvex::List<double> x;
    fill_abscissa(x, acq.np, abscissa_step(acq, units));
    if (acq.fromHz != 0.0) {
        // The origin must be in the axis's units: 1000 Hz at 500 MHz is 2 ppm.
        const double origin = units == AxisUnits::Hz ? acq.fromHz : acq.fromHz / acq.frequency;
        for (unsigned k = 0; k < x.size(); ++k) x[k] += origin;
    }
    return x;
}

}  // namespace tessaly
