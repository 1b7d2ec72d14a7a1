// The transitions with their eigenstates: the same lines, in the same order,
// as the spectrum stamps, and states that say which spin flips.
#include "simulation/transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulation/simulation.h"
#include "simulation/stamping.h"
#include "quorvex/quorvex.h"
#include "spinparameters.h"

using quorvex::List;
using quorvex::Matrix;
using tessaly::Transition;

namespace {

constexpr double kExact = 1e-12;
constexpr double kHzTol = 1e-9;

}  // namespace

TEST(Transitions, StampedTheyGiveTheSimulatedSpectrum) {
    // Four strongly coupled spins with a negative coupling: many lines of mixed states.
    const Matrix<double> p =
        spin_parameters({2.00, 2.02, 2.05, 2.30}, {{}, {12.0}, {-3.5, 7.0}, {1.0, 0.0, 15.0}});
    tessaly::Acquisition acq;
    acq.np = 8192;
    acq.swHz = 3000.0;
    List<double> simulated;
    tessaly::simulate_spectrum(simulated, p, acq);

    const std::vector<Transition> lines = tessaly::enumerate_transitions(p, acq.frequency);
    List<double> stamped;
    tessaly::stamp_spectrum(stamped, tessaly::stamped_lines(lines, 4), acq);

    ASSERT_EQ(stamped.size(), simulated.size());
    double scale = 0.0;
    for (double v : simulated) scale = std::max(scale, std::fabs(v));
    for (unsigned k = 0; k < simulated.size(); ++k)
        ASSERT_NEAR(stamped[k], simulated[k], kExact * scale) << "point " << k;
}

TEST(Transitions, UncoupledSpinsFlipOneSpinEach) {
    // H is diagonal: the eigenstates are the product states, spin 0 the
    // most significant digit and α (0) before β (1).
    const std::vector<double> shifts{1.0, 2.5, 4.0};
    const std::vector<Transition> lines = tessaly::enumerate_transitions(spin_parameters(shifts), 400.0);
    ASSERT_EQ(lines.size(), 12u);  // 2^(N−1) per spin
    for (const Transition& t : lines) {
        const int flipped = t.from ^ t.to;
        ASSERT_TRUE(flipped > 0 && (flipped & (flipped - 1)) == 0) << t.from << " -> " << t.to;
        EXPECT_EQ(t.to & flipped, 0) << "F+ raises to α";
        const int spin = 2 - static_cast<int>(std::log2(flipped));
        EXPECT_NEAR(t.frequency, 400.0 * shifts[spin], kHzTol);
        EXPECT_NEAR(t.amplitude, 1.0, kExact);
        EXPECT_DOUBLE_EQ(tessaly::stamped_amplitude(t, 3), 0.125);
    }
}

TEST(Transitions, EqualShiftsLeaveTheSingletDark) {
    const std::vector<Transition> lines =
        tessaly::enumerate_transitions(spin_parameters({3.0, 3.0}, {{}, {7.0}}), 500.0);
    ASSERT_EQ(lines.size(), 2u);
    for (const Transition& t : lines) {
        EXPECT_NEAR(t.frequency, 1500.0, kHzTol);
        EXPECT_NEAR(t.amplitude, 2.0, kExact);
    }
}

TEST(Transitions, LinesAtOrBelowTheThresholdAreLeftOut) {
    // AB with Δν = 0.1 Hz and J = 10 Hz: the outer lines carry 1 − J/D ≈ 5e-5.
    const double dnu = 0.1, J = 10.0;
    const std::vector<Transition> lines =
        tessaly::enumerate_transitions(spin_parameters({1.0, 1.0 + dnu / 500.0}, {{}, {J}}), 500.0);
    const double inner = 1.0 + J / std::sqrt(dnu * dnu + J * J);
    ASSERT_EQ(lines.size(), 2u);
    for (const Transition& t : lines) EXPECT_NEAR(t.amplitude, inner, 1e-9);
}

TEST(Transitions, ThresholdIsStrict) {
    // Two states 2 Hz apart joined by D: amplitudes exactly at and just above the cut.
    quorvex::Matrix<double> h(2, 2, 0.0);
    h(0, 0) = 2.0;
    quorvex::Matrix<quorvex::complex> d(2, 2, quorvex::complex(0.0));
    d(0, 1) = quorvex::complex(std::sqrt(tessaly::kAmplitudeThreshold));
    quorvex::StaticSpectrumED at;
    at.set_H(h);
    at.observe(d);
    EXPECT_TRUE(tessaly::collect_transitions(at).empty());

    d(0, 1) = quorvex::complex(std::sqrt(1.0001 * tessaly::kAmplitudeThreshold));
    quorvex::StaticSpectrumED above;
    above.set_H(h);
    above.observe(d);
    const std::vector<Transition> lines = tessaly::collect_transitions(above);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].amplitude, 1.0001 * tessaly::kAmplitudeThreshold);
    EXPECT_DOUBLE_EQ(lines[0].frequency, 2.0);
}
