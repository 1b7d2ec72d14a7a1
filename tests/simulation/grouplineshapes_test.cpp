// Lines shaped by their groups: uncoupled groups of their own widths give the
// sum of each group simulated alone at that width, a group's own lines in a
// coupled system take its shape by the nearest-shift rule, and a system whose
// groups have no shapes of their own is stamped bit for bit as before.
#include "simulation/grouplineshapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "simulation/blockspectrum.h"
#include "simulation/stamping.h"

using tessaly::SpinGroup;
using tessaly::SpinSystem;

namespace {

constexpr double kExact = 1e-12;  // relative to the spectrum's maximum

SpinSystem system_of(std::vector<SpinGroup> groups, std::vector<tessaly::GroupCoupling> couplings = {}) {
    SpinSystem system;
    system.settings = {400.0, 0.8, 16, 5.0, 0.2};
    system.groups = std::move(groups);
    system.couplings = std::move(couplings);
    return system;
}

quorvex::List<double> spectrum_of(const SpinSystem& system) {
    quorvex::List<double> y;
    tessaly::block_spectrum(y, system);
    return y;
}

double largest_difference(const quorvex::List<double>& a, const quorvex::List<double>& b, double* peak) {
    *peak = 0.0;
    double worst = 0.0;
    for (unsigned k = 0; k < a.size(); ++k) {
        *peak = std::max(*peak, std::fabs(a[k]));
        worst = std::max(worst, std::fabs(a[k] - b[k]));
    }
    return worst;
}

// Each group alone, with its own shape as the system's settings.
TEST(GroupLineShapes, UncoupledGroupsAddAsIfSimulatedAlone) {
    SpinGroup a{"A", 1.0}, ch3{"CH3", 2.2, 3}, b{"B", 3.5};
    ch3.lineWidth = 3.0;
    b.lineWidth = 1.7;
    b.gaussianShare = 0.9;
    const SpinSystem whole = system_of({a, ch3, b});
    const quorvex::List<double> y = spectrum_of(whole);
    quorvex::List<double> sum(y.size(), 0.0);
    for (const SpinGroup& g : whole.groups) {
        SpinSystem alone = system_of({{g.label, g.shift, g.count}});
        alone.settings.lineWidth = g.lineWidth.value_or(whole.settings.lineWidth);
        alone.settings.gaussianShare = g.gaussianShare.value_or(whole.settings.gaussianShare);
        const quorvex::List<double> part = spectrum_of(alone);
        for (unsigned k = 0; k < sum.size(); ++k) sum[k] += part[k];
    }
    double peak = 0.0;
    const double worst = largest_difference(sum, y, &peak);
    EXPECT_LE(worst, kExact * peak);
    EXPECT_GT(peak, 0.0);
}

// AX with J = 7 Hz, 1 ppm apart: the doublet about each shift is its group's.
TEST(GroupLineShapes, CoupledLinesTakeTheNearestGroupsShape) {
    SpinGroup a{"A", 1.0}, x{"X", 2.0}, f{"F", 1.6, 1, "19F"};
    x.lineWidth = 4.0;
    const SpinSystem system = system_of({a, x, f}, {{0, 1, 7.0}, {0, 2, 40.0}});
    const std::vector<tessaly::StampedLine> lines = tessaly::block_stamped_lines(system);
    const std::vector<int> groups = tessaly::line_groups(system, lines);
    ASSERT_EQ(groups.size(), lines.size());
    for (std::size_t l = 0; l < lines.size(); ++l)
        EXPECT_EQ(groups[l], lines[l].frequency / system.settings.frequency < 1.5 ? 0 : 1) << "line " << l;
    const std::vector<tessaly::ShapedLines> batches = tessaly::lines_by_shape(system, lines);
    ASSERT_EQ(batches.size(), 2u);  // the 19F group shows no lines of its own
    EXPECT_EQ(batches[0].shape, (tessaly::LineShape{0.8, 0.2}));
    EXPECT_EQ(batches[1].shape, (tessaly::LineShape{4.0, 0.2}));
    EXPECT_EQ(batches[0].lines.size() + batches[1].lines.size(), lines.size());
}

// Own values equal to the system's are no shapes of their own.
TEST(GroupLineShapes, WithoutShapesOfTheirOwnTheSpectrumIsBitForBitThePlainOne) {
    SpinSystem system = system_of({{"A", 1.0}, {"B", 1.1, 2}}, {{0, 1, 6.5}});
    system.groups[1].lineWidth = system.settings.lineWidth;
    EXPECT_FALSE(tessaly::has_own_line_shapes(system));
    const quorvex::List<double> y = spectrum_of(system);
    quorvex::List<double> plain;
    tessaly::stamp_spectrum(plain, tessaly::block_stamped_lines(system), tessaly::acquisition_of(system.settings));
    ASSERT_EQ(y.size(), plain.size());
    for (unsigned k = 0; k < y.size(); ++k) ASSERT_EQ(y[k], plain[k]) << "point " << k;
}

}  // namespace
