// Measured spectra made from a known system: every line's pseudo-Voigt summed
// at every point without truncation (not the fit's own evaluation), of the
// width and share of the group whose shift lies nearest to it (its own, else
// the system's width and the settings' share), scaled so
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
    // The noise smoothed by a Gaussian of this FWHM in points (0: white), at
    // the same standard deviation: an oversampled spectrum.
    double noiseCorrelation = 0.0;
};

// Seeded N(0, σ²) noise, smoothed as SyntheticSettings::noiseCorrelation says.
inline std::vector<double> synthetic_noise(int points, double sigma, double correlation, std::mt19937& rng) {
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> white(points);
    for (double& w : white) w = normal(rng);
    if (!(correlation > 0.0)) {
        for (double& w : white) w *= sigma;
        return white;
    }
    const int reach = static_cast<int>(std::ceil(2.0 * correlation));
    std::vector<double> kernel;
    double squares = 0.0;
    for (int k = -reach; k <= reach; ++k) {
        const double t = k / correlation;
        kernel.push_back(std::exp(-4.0 * std::log(2.0) * t * t));
        squares += kernel.back() * kernel.back();
    }
    std::vector<double> smooth(points, 0.0);
    for (int i = 0; i < points; ++i)
        for (int k = -reach; k <= reach; ++k)
            smooth[i] += kernel[k + reach] * white[(i + k + points) % points];
    for (double& v : smooth) v *= sigma / std::sqrt(squares);
    return smooth;
}

struct Synthetic {
    tessaly::MeasuredSpectrum data;
    double scale;  // the intensity scale a fit should find
};

inline Synthetic synthetic_spectrum(const tessaly::SpinSystem& truth, const SyntheticSettings& s,
                                    const tessaly::LineModel& model = proton_lines) {
    const double mhz = truth.settings.frequency;
    std::mt19937 rng(s.seed);
    std::uniform_real_distribution<double> jitter(-1.0 / 3.0, 1.0 / 3.0);
    Synthetic out{{}, 0.0};
    out.data.observeMHz = mhz;
    out.data.nucleus = "1H";
    const double step = (s.toPpm - s.fromPpm) * mhz / (s.points - 1);
    for (int i = 0; i < s.points; ++i) {
        out.data.hz.push_back(s.fromPpm * mhz +
                              (i + (s.jitter && i > 0 && i + 1 < s.points ? jitter(rng) : 0.0)) * step);
        out.data.ppm.push_back(out.data.hz.back() / mhz);
    }
    std::vector<double> lines(s.points, 0.0);
    for (const tessaly::StampedLine& line : model(truth)) {
        const tessaly::SpinGroup* nearest = nullptr;
        for (const tessaly::SpinGroup& g : truth.groups)
            if (!nearest || std::abs(g.shift * mhz - line.frequency) < std::abs(nearest->shift * mhz - line.frequency))
                nearest = &g;
        const double w = nearest->lineWidth.value_or(truth.settings.lineWidth);
        const double eta = nearest->gaussianShare.value_or(s.gaussianShare);
        for (int i = 0; i < s.points; ++i) {
            const double u = out.data.hz[i] - line.frequency;
            const double gaussian = eta > 0.0 ? std::exp(-4.0 * std::log(2.0) * u * u / (w * w)) : 0.0;
            lines[i] += line.amplitude * ((1.0 - eta) / (1.0 + 4.0 * u * u / (w * w)) + eta * gaussian);
        }
    }
    const double tallest = *std::max_element(lines.begin(), lines.end());
    out.scale = 1.0 / tallest;
    const std::vector<double> noise = synthetic_noise(s.points, 1.0 / s.snr, s.noiseCorrelation, rng);
    for (int i = 0; i < s.points; ++i)
        out.data.y.push_back(lines[i] / tallest + s.offset +
                             s.slopePerHz * (out.data.hz[i] - out.data.hz[0]) + noise[i]);
    return out;
}

#endif
