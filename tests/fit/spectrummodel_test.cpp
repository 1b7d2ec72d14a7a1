// The model spectrum and its Jacobian, which are summed point block by point
// block for speed, against the plain sum line by line and point by point
// (LineProfile::evaluate at every point within a line's reach): two shape
// classes sharing the share's column, lines spread and clustered, and both
// ways the spin columns are summed (up to 16 of them, and more).
#include "fit/spectrummodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace tessaly;

namespace {

constexpr double kRounding = 1e-12;  // relative to the largest entry of a column

void plain_model(const std::vector<double>& hz, const LineSet& lines, const ShapeClasses& shapes,
                 const std::vector<LineProfile>& profiles, const ModelLayout& layout, const double* p,
                 double reference, std::vector<double>& value, std::vector<double>& jacobian) {
    const int n = layout.spin, total = layout.total();
    value.assign(hz.size(), 0.0);
    jacobian.assign(hz.size() * total, 0.0);
    const double scale = p[layout.scale()];
    for (std::size_t l = 0; l < lines.frequency.size(); ++l) {
        const int c = shapes.of_line(lines.group[l]);
        const LineProfile& profile = profiles[c];
        const double f = lines.frequency[l], a = lines.height[l], h = scale * a;
        for (std::size_t i = 0; i < hz.size(); ++i) {
            if (std::abs(hz[i] - f) > profile.reach()) continue;
            const ProfileValue s = profile.evaluate(hz[i] - f);
            value[i] += h * s.s;
            double* row = &jacobian[i * total];
            for (int k = 0; k < n; ++k)
                row[k] += -h * s.dsDu * lines.dFrequency[l * n + k] + scale * s.s * lines.dHeight[l * n + k];
            row[shapes.classes[c].width] += h * s.dsDw;
            row[shapes.classes[c].eta] += h * s.dsDeta;
            row[layout.scale()] += a * s.s;
        }
    }
    for (std::size_t i = 0; i < hz.size(); ++i) {
        value[i] += p[layout.offset()] + p[layout.slope()] * (hz[i] - reference);
        jacobian[i * total + layout.offset()] = 1.0;
        jacobian[i * total + layout.slope()] = hz[i] - reference;
    }
}

TEST(SpectrumModel, BlockedSumsEqualThePlainSum) {
    for (int spin : {3, 20}) {
        std::mt19937 rng(7 + spin);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        // One own shape: the second class has its own width, the system's share.
        const ModelLayout layout{spin, 1};
        ShapeClasses shapes;
        shapes.classes = {{layout.width(), layout.eta(), true}, {layout.own_shape(0), layout.eta(), true}};
        shapes.ofGroup = {0, 1};
        const std::vector<LineProfile> profiles = {LineProfile(1.1, 0.2, 0.0, true), LineProfile(0.7, 0.2, 0.0, true)};
        LineSet lines;
        lines.parameters = spin;
        for (int l = 0; l < 60; ++l) {
            // Clusters of lines 0.01 Hz apart and lone lines, some beyond the points.
            const double f = l % 3 == 0 ? 150.0 + 0.01 * l : 100.0 * (1.0 + unit(rng));
            lines.frequency.push_back(f);
            lines.height.push_back(0.1 + 0.05 * unit(rng));
            lines.group.push_back(l % 4 == 0 ? 1 : l % 4 == 1 ? -1 : 0);
            for (int k = 0; k < spin; ++k) {
                lines.dFrequency.push_back(unit(rng));
                lines.dHeight.push_back(0.01 * unit(rng));
            }
        }
        std::sort(lines.frequency.begin(), lines.frequency.end());
        std::vector<double> hz;
        for (int i = 0; i < 3001; ++i) hz.push_back(20.0 + 0.05 * i + (i % 7 == 0 ? 0.01 : 0.0));
        std::vector<double> p(layout.total(), 0.0);
        p[layout.scale()] = 2.0;
        p[layout.offset()] = 0.1;
        p[layout.slope()] = 1e-3;
        std::vector<double> value, jacobian, plainValue, plainJacobian, valueAlone;
        evaluate_model(hz, lines, shapes, profiles, layout, p.data(), 90.0, value, &jacobian);
        evaluate_model(hz, lines, shapes, profiles, layout, p.data(), 90.0, valueAlone, nullptr);
        plain_model(hz, lines, shapes, profiles, layout, p.data(), 90.0, plainValue, plainJacobian);
        const double top = *std::max_element(plainValue.begin(), plainValue.end());
        for (std::size_t i = 0; i < hz.size(); ++i) {
            EXPECT_NEAR(value[i], plainValue[i], kRounding * top);
            EXPECT_NEAR(valueAlone[i], plainValue[i], kRounding * top);
        }
        const int total = layout.total();
        for (int k = 0; k < total; ++k) {
            double largest = 0.0;
            for (std::size_t i = 0; i < hz.size(); ++i) largest = std::max(largest, std::abs(plainJacobian[i * total + k]));
            for (std::size_t i = 0; i < hz.size(); ++i)
                ASSERT_NEAR(jacobian[i * total + k], plainJacobian[i * total + k], kRounding * largest)
                    << spin << " spin parameters, column " << k << ", point " << i;
        }
    }
}

}  // namespace
