// Line derivatives against the closed form of the AB quartet, and against
// the sum rules every system obeys: total intensity fixed, first moment the
// mean shift. Both hold to the line model's intensity threshold: a line
// crossing it within the step makes the totals jump by its height, an error
// of up to threshold / 2^N / (2·step) per Hz in the derivative. (Degenerate
// lines, as of a CH3 group, cross it far more often: their split of
// intensity is arbitrary, so they are left out here.)
#include "fit/linederivatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fitcases.h"

using tessaly::LineDerivatives;
using tessaly::LineSet;

namespace {

constexpr double kMHz = 500.0;

LineSet lines_of(const tessaly::SpinParameterSet& set, double hzPerPpm, LineDerivatives::Derivatives kind) {
    const tessaly::LineModel model = proton_lines;
    LineDerivatives derivatives(model, set.system, set.varied, hzPerPpm);
    std::vector<double> values;
    for (const tessaly::SpinParameter& p : set.varied) values.push_back(p.start);
    LineSet lines;
    derivatives.evaluate(values.data(), kind, lines);
    return lines;
}

// AB: lines at ν0 ∓ J/2 − C and ν0 ∓ J/2 + C (ascending), C = ½√(Δ² + J²),
// heights K·(1 ∓ J/2C) outer and inner.
TEST(LineDerivatives, MatchTheClosedFormOfAnAbQuartet) {
    const tessaly::SpinSystem ab = proton_system(kMHz, {{"A", 2.00}, {"B", 2.03}}, {{0, 1, 9.0}});
    const tessaly::SpinParameterSet set = tessaly::resolve_spin_parameters(ab, {}, {}, {}, {{1.9, 2.1}});
    const double va = 2.00 * kMHz, vb = 2.03 * kMHz, j = 9.0;
    const double d = vb - va, c = 0.5 * std::hypot(d, j);
    // d/dνA, d/dνB, d/dJ of ν0, C and s.
    const double dv0[3] = {0.5, 0.5, 0.0}, dc[3] = {-d / (4 * c), d / (4 * c), j / (4 * c)};
    double ds[3];
    for (int k = 0; k < 3; ++k) ds[k] = (k == 2 ? 1.0 / (2 * c) : 0.0) - j / (2 * c * c) * dc[k];
    const double signJ[4] = {-0.5, 0.5, -0.5, 0.5}, signC[4] = {-1, -1, 1, 1}, signS[4] = {-1, 1, 1, -1};
    const double unit[3] = {kMHz, kMHz, 1.0};  // per ppm for shifts

    for (auto kind : {LineDerivatives::Derivatives::Central, LineDerivatives::Derivatives::Forward}) {
        const double tolerance = kind == LineDerivatives::Derivatives::Central ? 1e-6 : 1e-3;
        const LineSet lines = lines_of(set, kMHz, kind);
        ASSERT_EQ(lines.frequency.size(), 4u);
        const double k0 = 0.5 * (lines.height[0] + lines.height[1]);
        for (int l = 0; l < 4; ++l) {
            EXPECT_NEAR(lines.frequency[l], (va + vb) / 2 + signJ[l] * j + signC[l] * c, 1e-9)
                << "line " << l;
            for (int k = 0; k < 3; ++k) {
                const double dj = k == 2 ? 1.0 : 0.0;
                EXPECT_NEAR(lines.dFrequency[l * 3 + k] / unit[k], dv0[k] + signJ[l] * dj + signC[l] * dc[k],
                            tolerance)
                    << "line " << l << ", parameter " << k;
                EXPECT_NEAR(lines.dHeight[l * 3 + k] / unit[k], k0 * signS[l] * ds[k], tolerance * k0)
                    << "line " << l << ", parameter " << k;
            }
        }
    }
}

// Σ h is constant and Σ h·f = Σ h · (mean shift in Hz): d(Σ h)/dp = 0,
// d(Σ h·f)/dJ = 0, d(Σ h·f)/dδ_g = Σ h · count_g / N · MHz; the moment is
// taken about the centroid, so that what the threshold drops is not
// multiplied by the lines' distance from 0 Hz.
TEST(LineDerivatives, KeepTheSumRules) {
    for (const char* name : {"abx", "strong7"}) {
        FitCase c;
        for (const FitCase& k : fit_cases())
            if (k.name == name) c = k;
        const double mhz = c.truth.settings.frequency;
        const tessaly::SpinParameterSet set =
            tessaly::resolve_spin_parameters(c.truth, {}, {}, {}, {{0.0, 10.0}});
        const LineSet lines = lines_of(set, mhz, LineDerivatives::Derivatives::Central);
        const int n = lines.parameters;
        int spins = 0;
        for (const tessaly::SpinGroup& g : c.truth.groups) spins += g.count;
        double total = 0.0, moment = 0.0;
        for (std::size_t l = 0; l < lines.frequency.size(); ++l) {
            total += lines.height[l];
            moment += lines.height[l] * lines.frequency[l];
        }
        const double centroid = moment / total;
        double spread = 0.0;
        for (double f : lines.frequency) spread = std::max(spread, std::abs(f - centroid));
        constexpr double kCrossings = 2.0, kStepHz = 1e-3;
        const double jump =
            kCrossings * tessaly::kAmplitudeThreshold / std::pow(2.0, spins) / (2.0 * kStepHz);
        for (int k = 0; k < n; ++k) {
            double dTotal = 0.0, dMoment = 0.0;
            for (std::size_t l = 0; l < lines.frequency.size(); ++l) {
                dTotal += lines.dHeight[l * n + k];
                dMoment += lines.dHeight[l * n + k] * (lines.frequency[l] - centroid) +
                           lines.height[l] * lines.dFrequency[l * n + k];
            }
            const tessaly::SpinParameter& p = set.varied[k];
            const double expected =
                p.isShift ? total * c.truth.groups[p.members[0]].count / spins * mhz : 0.0;
            const double unit = p.isShift ? mhz : 1.0;
            EXPECT_NEAR(dTotal / unit, 0.0, jump) << name << " " << p.name;
            EXPECT_NEAR(dMoment / unit, expected / unit, jump * spread) << name << " " << p.name;
        }
    }
}

}  // namespace
