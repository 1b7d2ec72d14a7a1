// Measured spectra made from a known system: every line's pseudo-Voigt summed
// at every point without truncation (not the fit's own evaluation), scaled so
// the tallest point of the lines is 1, on a sloped baseline, with seeded
// Gaussian noise.
#ifndef TESSALY_TESTS_FIT_SYNTHETICSPECTRUM_H
#define TESSALY_TESTS_FIT_SYNTHETICSPECTRUM_H

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "fit/fit.h"
#include "protonmodel.h"

struct SyntheticSettings {
    double fromPpm = 0.0, toPpm = 1.0;
    int points = 8192;
    double snr = 200.0;    // tallest line over the noise's standard deviation
    double offset = 0.02;  // baseline at the window's lower end, in units of the tallest line
    double slopePerHz = 2e-5;
    double gaussianShare = 0.0;
    unsigned seed = 1;
    bool jitter = false;  // points moved randomly by up to a third of their spacing
};

struct Synthetic {
    tessaly::MeasuredData data;
    double scale;  // the intensity scale a fit should find
};

inline Synthetic synthetic_spectrum(const tessaly::SpinSystem& truth, const SyntheticSettings& s,
                                    const tessaly::LineModel& model = proton_lines) {
    const double mhz = truth.settings.frequency, w = truth.settings.lineWidth, eta = s.gaussianShare;
    std::mt19937 rng(s.seed);
    std::uniform_real_distribution<double> jitter(-1.0 / 3.0, 1.0 / 3.0);
    Synthetic out{{{}, {}, mhz, "1H"}, 0.0};
    const double step = (s.toPpm - s.fromPpm) * mhz / (s.points - 1);
    for (int i = 0; i < s.points; ++i)
        out.data.hz.push_back(s.fromPpm * mhz +
                              (i + (s.jitter && i > 0 && i + 1 < s.points ? jitter(rng) : 0.0)) * step);
    std::vector<double> lines(s.points, 0.0);
    for (const tessaly::StampedLine& line : model(truth))
        for (int i = 0; i < s.points; ++i) {
            const double u = out.data.hz[i] - line.frequency;
            const double gaussian = eta > 0.0 ? std::exp(-4.0 * std::log(2.0) * u * u / (w * w)) : 0.0;
            lines[i] += line.amplitude * ((1.0 - eta) / (1.0 + 4.0 * u * u / (w * w)) + eta * gaussian);
        }
    const double tallest = *std::max_element(lines.begin(), lines.end());
    out.scale = 1.0 / tallest;
    std::normal_distribution<double> noise(0.0, 1.0 / s.snr);
    for (int i = 0; i < s.points; ++i)
        out.data.y.push_back(lines[i] / tallest + s.offset +
                             s.slopePerHz * (out.data.hz[i] - out.data.hz[0]) + noise(rng));
    return out;
}

#endif
