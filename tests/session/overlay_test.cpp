// The overlay rule both programs draw by: the simulation scaled to the
// measurement by least squares over the range in view, and the residual.
#include "session/overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "session/simulationrun.h"
#include "simulation/blockspectrum.h"
#include "simulation/spinsystemfile.h"

namespace {

// A singlet at 2 ppm and a doublet's pair far from it, 4 K points over 6 ppm.
const char* const kSystem = R"({"frequency": 100, "lineWidth": 2, "pointsK": 4, "widthPpm": 6,
    "spins": [{"label": "A", "shift": 2.0}, {"label": "B", "shift": 4.0}, {"label": "C", "shift": 4.5}],
    "couplings": [{"between": ["B", "C"], "J": 7}]})";

constexpr double kScaleTolerance = 1e-9;

// The run's own spectrum sampled at its points, times `left` below 3 ppm
// and `right` above: a measurement whose two halves disagree on the scale.
tessaly::MeasuredSpectrum scaled_halves(const tessaly::SimulationRun& run, double left, double right) {
    tessaly::MeasuredSpectrum m;
    m.observeMHz = run.acquisition.frequency;
    for (int k = 0; k < run.acquisition.np; ++k) {
        const double hz = run.acquisition.fromHz + k * run.acquisition.resolution();
        m.hz.push_back(hz);
        m.ppm.push_back(hz / m.observeMHz);
        m.y.push_back(run.yvector[k] * (m.ppm.back() < 3.0 ? left : right));
    }
    return m;
}

struct ScaleCase {
    const char* name;
    std::optional<tessaly::PpmRange> inView;
    double scale;
    bool leftHalf;  // the view lies in the half below 3 ppm
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class OverlayScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(OverlayScale, IsTheLeastSquaresFactorOverTheView) {
    const tessaly::SimulationRun run = tessaly::run_simulation(tessaly::parse_spin_system(kSystem));
    const tessaly::Overlay overlay = tessaly::make_overlay(run, scaled_halves(run, 3.0, 5.0), GetParam().inView);
    EXPECT_NEAR(overlay.scale, GetParam().scale, kScaleTolerance * GetParam().scale);
    // On the half whose factor the view found, nothing is left over.
    double tallest = 0.0;
    for (double y : overlay.measured.y) tallest = std::fmax(tallest, std::fabs(y));
    for (std::size_t k = 0; k < overlay.residual.size(); ++k) {
        if ((overlay.measured.ppm[k] < 3.0) == GetParam().leftHalf) {
            ASSERT_NEAR(overlay.residual[k], 0.0, kScaleTolerance * tallest) << "point " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Views, OverlayScale,
                         testing::Values(ScaleCase{"left_half", tessaly::PpmRange{2.8, 1.0}, 3.0, true},
                                         ScaleCase{"right_half", tessaly::PpmRange{3.5, 5.0}, 5.0, false}),
                         [](const testing::TestParamInfo<ScaleCase>& p) { return p.param.name; });

TEST(OverlayScale, WholeWindowWeighsBothHalves) {
    const tessaly::SimulationRun run = tessaly::run_simulation(tessaly::parse_spin_system(kSystem));
    const tessaly::Overlay overlay = tessaly::make_overlay(run, scaled_halves(run, 3.0, 5.0));
    EXPECT_GT(overlay.scale, 3.0);
    EXPECT_LT(overlay.scale, 5.0);
}

TEST(OverlayScale, ViewWithoutSimulatedIntensityKeepsOne) {
    const tessaly::SimulationRun run = tessaly::run_simulation(tessaly::parse_spin_system(kSystem));
    const tessaly::Overlay overlay =
        tessaly::make_overlay(run, scaled_halves(run, 3.0, 5.0), tessaly::PpmRange{0.0, 0.01});
    EXPECT_EQ(overlay.scale, 1.0);
}

// Groups of their own line shapes: the run (the window's path, 3 protons)
// stamps them as the block path does, and the overlay shapes its lines the
// same way, so a measurement that is the run's own spectrum leaves nothing.
TEST(OverlayShapes, GroupsOwnShapesReachTheRunAndTheOverlay) {
    tessaly::SpinSystem system = tessaly::parse_spin_system(kSystem);
    system.groups[0].lineWidth = 6.0;
    system.groups[2].gaussianShare = 0.7;
    const tessaly::SimulationRun run = tessaly::run_simulation(system);
    quorvex::List<double> block;
    tessaly::block_spectrum(block, system);
    double peak = 0.0;
    for (unsigned k = 0; k < block.size(); ++k) peak = std::fmax(peak, std::fabs(block[k]));
    for (unsigned k = 0; k < block.size(); ++k) ASSERT_NEAR(run.yvector[k], block[k], 1e-12 * peak) << k;
    quorvex::List<double> plain;
    tessaly::block_spectrum(plain, tessaly::parse_spin_system(kSystem));
    // 3 Hz beside A's singlet (at 2 ppm): half its height at 6 Hz wide, a tenth at 2 Hz.
    const auto beside = static_cast<unsigned>((2.0 * 100.0 + 3.0) / run.acquisition.resolution());
    EXPECT_GT(block[beside], 3.0 * plain[beside]);

    const tessaly::Overlay overlay = tessaly::make_overlay(run, scaled_halves(run, 1.0, 1.0));
    EXPECT_NEAR(overlay.scale, 1.0, kScaleTolerance);
    for (std::size_t k = 0; k < overlay.residual.size(); ++k)
        ASSERT_NEAR(overlay.residual[k], 0.0, kScaleTolerance * peak) << "point " << k;
}

}  // namespace
