// The stage line profile against closed forms: peak height and half width at
// W = 0, the area every stage keeps, its derivatives against differences,
// and the broadened profile against a numerical convolution.
#include "fit/lineprofile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tessaly::LineProfile;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLn2 = 0.6931471805599453;

// A line of full width w at half height, with eta running from 0 (pure Lorentzian) to 1 (pure
// Gaussian). broadening is the full width at half height of the Gaussian it is convolved with, in
// the same unit as w; 0 means none.
struct Shape {
    double w, eta, broadening;
};
// Keep both broadened and unbroadened shapes here, since two of the tests skip one kind or the
// other. The shares 0 and 1 exercise the ends of the eta range.
const Shape kShapes[] = {
    {1.0, 0.0, 0.0}, {1.0, 0.3, 0.0}, {1.5, 0.0, 4.0}, {0.8, 0.5, 10.0}, {2.0, 1.0, 3.0}};

TEST(LineProfile, UnbroadenedHasPeakOneAndHalfHeightAtHalfWidth) {
    for (const Shape& s : kShapes) {
        // Broadening keeps the area, so it lowers the peak below 1 and widens the line; these
        // values hold only without it.
        if (s.broadening > 0.0) continue;
        const LineProfile p(s.w, s.eta, 0.0, true);
        EXPECT_NEAR(p.evaluate(0.0).s, 1.0, 1e-15) << "eta " << s.eta;
        EXPECT_NEAR(p.evaluate(0.5 * s.w).s, 0.5, 1e-15) << "eta " << s.eta;
        EXPECT_NEAR(p.evaluate(-0.5 * s.w).s, 0.5, 1e-15) << "eta " << s.eta;
    }
}

TEST(LineProfile, EveryStageKeepsTheArea) {
    for (const Shape& s : kShapes) {
        const LineProfile p(s.w, s.eta, s.broadening, true);
        // Trapezoid over ±20000 widths; the Lorentzian tails beyond hold
        // about w/(π·20000·width) of the area.
        const double width = std::max(s.w, s.broadening), step = width / 50.0, reach = 20000.0 * width;
        double area = 0.0;
        // About two million points per shape. The end points are not halved, which is negligible
        // that far out in the tails.
        for (double u = -reach; u <= reach; u += step) area += p.evaluate(u).s * step;
        // Areas at unit peak: πw/2 for the Lorentzian, (w/2)·√(π/ln 2) for the Gaussian. For w = 1
        // and eta = 0.3 that is 0.7·1.5708 + 0.3·1.0645 = 1.419. The broadening does not enter.
        const double expected = s.w * ((1.0 - s.eta) * kPi / 2.0 + s.eta * 0.5 * std::sqrt(kPi / kLn2));
        EXPECT_NEAR(area / expected, 1.0, 1e-4) << "w " << s.w << " eta " << s.eta << " W " << s.broadening;
    }
}

TEST(LineProfile, DerivativesMatchCentralDifferences) {
    constexpr double h = 1e-6, kTolerance = 1e-7;
    for (const Shape& s : kShapes) {
        const LineProfile p(s.w, s.eta, s.broadening, true);
        const double eta = std::min(std::max(s.eta, h), 1.0 - h);  // differences inside [0, 1]
        // The derivative by eta is read at the clamped share, the midpoint of its difference: a
        // share of 0 becomes 1e-6, so that eDown sits exactly at 0.
        const LineProfile pe(s.w, eta, s.broadening, true);
        const LineProfile wUp(s.w + h, s.eta, s.broadening, true), wDown(s.w - h, s.eta, s.broadening, true);
        const LineProfile eUp(s.w, eta + h, s.broadening, true), eDown(s.w, eta - h, s.broadening, true);
        for (double u : {0.0, 0.2, -0.7, 1.3, 6.0, -25.0}) {
            const tessaly::ProfileValue v = p.evaluate(u);
            const double du = (p.evaluate(u + h).s - p.evaluate(u - h).s) / (2 * h);
            const double dw = (wUp.evaluate(u).s - wDown.evaluate(u).s) / (2 * h);
            const double de = (eUp.evaluate(u).s - eDown.evaluate(u).s) / (2 * h);
            EXPECT_NEAR(v.dsDu, du, kTolerance) << "u " << u << " W " << s.broadening;
            EXPECT_NEAR(v.dsDw, dw, kTolerance) << "u " << u << " W " << s.broadening;
            EXPECT_NEAR(pe.evaluate(u).dsDeta, de, kTolerance) << "u " << u << " W " << s.broadening;
        }
    }
}

// The Thompson-Cox-Hastings profile is good to about 1 % of the peak.
TEST(LineProfile, BroadenedMatchesNumericalConvolution) {
    constexpr double kTolerance = 0.012;
    for (const Shape& s : kShapes) {
        // Without broadening sigma and step would be 0, and the integration loop below would never
        // end.
        if (s.broadening == 0.0) continue;
        const LineProfile line(s.w, s.eta, 0.0, true), broadened(s.w, s.eta, s.broadening, true);
        const double sigma = s.broadening / (2.0 * std::sqrt(2.0 * kLn2)), step = sigma / 40.0;
        const double peak = broadened.evaluate(0.0).s;
        for (double u : {0.0, 0.5 * s.broadening, s.broadening, 2.5 * s.broadening}) {
            double sum = 0.0;
            // At 8 sigma the Gaussian has fallen to about 1e-14, so cutting it there costs nothing
            // against the tolerance.
            for (double t = -8.0 * sigma; t <= 8.0 * sigma; t += step)
                sum += line.evaluate(u - t).s * std::exp(-t * t / (2 * sigma * sigma)) * step;
            // Normalises the Gaussian to unit area, so that heights are compared as well as
            // shapes.
            sum /= sigma * std::sqrt(2.0 * kPi);
            EXPECT_NEAR(broadened.evaluate(u).s / peak, sum / peak, kTolerance)
                << "w " << s.w << " eta " << s.eta << " W " << s.broadening << " u " << u;
        }
    }
}



// The vectorised span gives what the point-by-point evaluation gives, every
// component and derivative, across and beyond each component's reach.
TEST(LineProfile, SpanEqualsPointByPoint) {
    constexpr double kRounding = 1e-15;  // relative to the peak
    for (const Shape& s : kShapes) {
        const LineProfile p(s.w, s.eta, s.broadening, true);
        std::vector<double> hz;
        for (double u = -1.2 * p.reach(); u <= 1.2 * p.reach(); u += p.reach() / 997.0) hz.push_back(100.0 + u);
        const std::size_t n = hz.size();
        std::vector<double> v(n), du(n), dw(n), de(n), alone(n);
        p.evaluate_span(hz.data(), n, 100.0, v.data(), du.data(), dw.data(), de.data());
        // Null derivative pointers request the values alone, which must agree with those computed
        // alongside the derivatives.
        p.evaluate_span(hz.data(), n, 100.0, alone.data(), nullptr, nullptr, nullptr);
        const double peak = p.evaluate(0.0).s;
        for (std::size_t i = 0; i < n; ++i) {
            // The offset is taken back from the stored position, because 100 + u is rounded and u
            // itself would differ by more than the tolerance.
            const tessaly::ProfileValue e = p.evaluate(hz[i] - 100.0);
            EXPECT_NEAR(v[i], e.s, kRounding * peak);
            EXPECT_NEAR(alone[i], e.s, kRounding * peak);
            // Derivatives by position and width carry the unit 1/Hz, so their tolerance scales
            // with 1/w; the one by eta has no such factor.
            EXPECT_NEAR(du[i], e.dsDu, kRounding * peak / s.w);
            EXPECT_NEAR(dw[i], e.dsDw, kRounding * peak / s.w);
            EXPECT_NEAR(de[i], e.dsDeta, kRounding * peak);
        }
    }
}

}  // namespace
