// The stages' data: the noise estimate on known noise, the points a stage
// keeps, and the Gaussian broadening against closed forms on an uneven
// abscissa.
#include "fit/stagedata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kLn2 = 0.6931471805599453;

// An uneven abscissa over [0, 1000) Hz: spacing 0.1 Hz ± 30 %.
std::vector<double> uneven_abscissa(std::mt19937& rng) {
    std::uniform_real_distribution<double> spacing(0.07, 0.13);
    std::vector<double> hz{0.0};
    while (hz.back() < 1000.0) hz.push_back(hz.back() + spacing(rng));
    return hz;
}

double gaussian(double u, double fwhm) {
    return std::exp(-4.0 * kLn2 * u * u / (fwhm * fwhm));
}

TEST(NoiseLevel, FindsTheNoiseBesidePeaksAndASlope) {
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 0.01);
    const std::vector<double> hz = uneven_abscissa(rng);
    std::vector<double> y;
    for (double x : hz) y.push_back(noise(rng) + 1e-4 * x + 1.0 / (1.0 + std::pow((x - 500.0) / 0.5, 2)));
    EXPECT_NEAR(tessaly::noise_level(y), 0.01, 0.0005);
}

TEST(MakeStage, KeepsThePointsOfTheRegionsAtFullResolution) {
    std::mt19937 rng(5);
    const std::vector<double> hz = uneven_abscissa(rng);
    const std::vector<double> y(hz.size(), 1.0);
    const tessaly::StageData stage = tessaly::make_stage(hz, y, {{100.0, 200.0}, {300.0, 310.0}}, 0.0, 0.1);
    std::size_t inside = 0;
    for (double x : hz) inside += (x >= 100.0 && x <= 200.0) || (x >= 300.0 && x <= 310.0);
    EXPECT_EQ(stage.hz.size(), inside);
    EXPECT_EQ(stage.noise, 0.1);
}

// A Gaussian line of FWHM g broadened by a Gaussian of FWHM W is a Gaussian
// of FWHM √(g² + W²) and the same area, on an unchanged sloped baseline;
// the noise shrinks as the stage says.
TEST(MakeStage, BroadensAsTheClosedFormSays) {
    constexpr double kCentre = 500.0, kLine = 2.0, kBroadening = 8.0;
    std::mt19937 rng(7);
    const std::vector<double> hz = uneven_abscissa(rng);
    std::vector<double> y, noise;
    std::normal_distribution<double> gaussianNoise(0.0, 1.0);
    for (double x : hz) {
        y.push_back(0.1 + 1e-4 * x + gaussian(x - kCentre, kLine));
        noise.push_back(gaussianNoise(rng));
    }
    const tessaly::StageData stage = tessaly::make_stage(hz, y, {{400.0, 600.0}}, kBroadening, 1.0);
    const double wide = std::hypot(kLine, kBroadening);
    for (std::size_t i = 0; i < stage.hz.size(); ++i) {
        const double x = stage.hz[i];
        EXPECT_NEAR(stage.y[i], 0.1 + 1e-4 * x + kLine / wide * gaussian(x - kCentre, wide), 2e-4) << x;
    }
    for (std::size_t i = 1; i < stage.hz.size(); ++i)
        EXPECT_GE(stage.hz[i] - stage.hz[i - 1], kBroadening / 8.0);

    const tessaly::StageData smoothed = tessaly::make_stage(hz, noise, {{400.0, 600.0}}, kBroadening, 1.0);
    double squares = 0.0;
    for (double v : smoothed.y) squares += v * v;
    EXPECT_NEAR(std::sqrt(squares / smoothed.y.size()) / smoothed.noise, 1.0, 0.2);
}

}  // namespace
