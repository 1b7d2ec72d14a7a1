// A simulation at a measured spectrum's points: on an even grid it is the
// stamped spectrum of that window, on any other grid the line shapes there.
#include "simulation/spectrumat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulation/lineshape.h"
#include "simulation/stamping.h"

namespace {

const std::vector<tessaly::StampedLine> kLines = {{0.5, 1000.0}, {0.25, 1007.3}, {0.125, 1200.0}};

}  // namespace

TEST(SpectrumAt, AnEvenGridIsTheStampedWindow) {
    // 500 MHz, a grid of 2048 points from 1.9 to 2.5 ppm.
    std::vector<double> ppm(2048);
    const double step = 0.6 / 2047.0;
    for (std::size_t k = 0; k < ppm.size(); ++k) ppm[k] = 1.9 + static_cast<double>(k) * step;
    const std::vector<double> y = tessaly::spectrum_at(kLines, 500.0, 1.0, ppm);

    tessaly::Acquisition acq;
    acq.np = 2048;
    acq.frequency = 500.0;
    acq.swHz = 2048.0 * step * 500.0;
    acq.fromHz = 1.9 * 500.0;
    acq.lineWidth = 1.0;
    quorvex::List<double> stamped;
    tessaly::stamp_spectrum(stamped, kLines, acq);
    for (std::size_t k = 0; k < y.size(); ++k)
        ASSERT_NEAR(y[k], stamped[static_cast<unsigned>(k)], 1e-9) << k;
}

// Both parts of a pseudo-Voigt line are 1 at its centre and ½ at half its
// width from it, whatever η; a width away the Lorentzian is 1/5, the
// Gaussian 2^−4.
TEST(SpectrumAt, PseudoVoigtLinesKeepTheirHeightAndWidth) {
    const std::vector<tessaly::StampedLine> line = {{0.8, 1000.0}};
    constexpr double kPpmRounding = 1e-12;  // 2.001 ppm is 0.5 Hz off the line only to about 1e-13
    const std::vector<double> y = tessaly::spectrum_at(line, 500.0, 1.0, {2.0, 2.001, 2.002, 2.5}, 0.4);
    EXPECT_NEAR(y[0], 0.8, kPpmRounding);
    EXPECT_NEAR(y[1], 0.4, kPpmRounding);
    EXPECT_NEAR(y[2], 0.8 * (0.6 / 5 + 0.4 / 16), kPpmRounding);
    EXPECT_EQ(y[3], 0.0);  // beyond ten widths
}

TEST(SpectrumAt, AnyOtherGridTakesTheShapesAtItsPoints) {
    // Uneven: the line shapes evaluated where the points are.
    const std::vector<double> ppm = {1.99, 2.0, 2.0001, 2.003, 2.0146, 2.05, 2.4, 2.401};
    const std::vector<double> y = tessaly::spectrum_at(kLines, 500.0, 1.0, ppm);
    for (std::size_t k = 0; k < ppm.size(); ++k) {
        double expected = 0.0;
        for (const tessaly::StampedLine& line : kLines) {
            const double offset = ppm[k] * 500.0 - line.frequency;
            if (std::fabs(offset) <= 10.0)
                expected += line.amplitude * tessaly::lorentzian_height(offset, 1.0, 1.0);
        }
        EXPECT_NEAR(y[k], expected, 1e-12) << ppm[k];
    }
    EXPECT_NEAR(y[1], 0.5 + 0.25 * tessaly::lorentzian_height(7.3, 1.0, 1.0), 1e-12);
}

TEST(SpectrumAt, LeastSquaresScaleUsesOnlyTheRange) {
    const std::vector<double> ppm = {1.0, 2.0, 3.0, 4.0};
    const std::vector<double> simulated = {1.0, 2.0, 0.0, 5.0};
    const std::vector<double> measured = {2.5, 5.0, 7.0, 1.0};  // 2.5 × simulated below 3 ppm
    EXPECT_DOUBLE_EQ(tessaly::least_squares_scale(simulated, measured, ppm, 0.5, 3.0), 2.5);
    EXPECT_EQ(tessaly::least_squares_scale(simulated, measured, ppm, 2.5, 3.5), 0.0);
}
