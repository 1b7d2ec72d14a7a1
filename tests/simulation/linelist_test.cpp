// The chemist's line list: merging by the point spacing, hiding weak lines,
// the plot's order, and the spin flips against the first-order AX answer.
#include "simulation/linelist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "simulation/linetable.h"
#include "simulation/spinsystem.h"
#include "simulation/transitions.h"

using tessaly::BlockLine;
using tessaly::LineList;
using tessaly::LineListOptions;

namespace {

constexpr double kExact = 1e-12;
constexpr double kLineHz = 1e-6;  // exact diagonalisation against a closed form

// The window's default acquisition: 6000 Hz over 65536 points.
const tessaly::Acquisition kAcq;

LineListOptions merging() {
    LineListOptions options;
    options.mergeWithin = tessaly::merge_distance(kAcq);
    return options;
}

TEST(LineList, MergesLinesCloserThanATenthOfAPoint) {
    const double point = kAcq.resolution();
    struct Case {
        double apart;  // points
        int listed;
    };
    for (const Case c : {Case{0.05, 1}, Case{0.2, 2}}) {
        const std::vector<BlockLine> lines = {{1000.0, 0.1, 0, 1}, {1000.0 + c.apart * point, 0.3, 2, 3}};
        const LineList list = tessaly::line_list(lines, 500.0, {}, merging());
        ASSERT_EQ(list.lines.size(), static_cast<std::size_t>(c.listed)) << c.apart << " points apart";
        EXPECT_EQ(list.transitions, 2);
        if (c.listed == 1) {
            EXPECT_NEAR(list.lines[0].intensity, 0.4, kExact);
            EXPECT_NEAR(list.lines[0].frequency, 1000.0 + 0.75 * c.apart * point, kExact);
            EXPECT_EQ(list.lines[0].merged, 2);
        }
    }
    // Merging off: both, though they share a point.
    LineListOptions apart = merging();
    apart.merge = false;
    EXPECT_EQ(tessaly::line_list({{1000.0, 0.1, 0, 1}, {1000.0 + 0.05 * point, 0.3, 2, 3}}, 500.0, {}, apart)
                  .lines.size(),
              2u);
}

TEST(LineList, HidesLinesBelowTheThresholdOfTheStrongestUnlessAsked) {
    // 0.05 % and 0.2 % of the strongest.
    const std::vector<BlockLine> lines = {{100.0, 1.0, 0, 1}, {200.0, 0.0005, 0, 2}, {300.0, 0.002, 0, 3}};
    LineListOptions options = merging();
    LineList list = tessaly::line_list(lines, 500.0, {}, options);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(list.hidden, 1);
    EXPECT_NEAR(list.lines[0].relative, 0.002, kExact);

    options.showWeak = true;
    list = tessaly::line_list(lines, 500.0, {}, options);
    EXPECT_EQ(list.lines.size(), 3u);
    EXPECT_EQ(list.hidden, 0);

    options.showWeak = false;
    options.minRelative = 0.01;
    EXPECT_EQ(tessaly::line_list(lines, 500.0, {}, options).lines.size(), 1u);
}

TEST(LineList, RunsAsThePlotDoesByDecreasingShift) {
    const std::vector<BlockLine> lines = {{500.0, 1.0, 0, 1}, {1500.0, 1.0, 0, 2}, {1000.0, 1.0, 0, 3}};
    const LineList list =
        tessaly::line_list(lines, 500.0, {{"Ha", 1.0}, {"Hb", 2.0}, {"Hc", 3.0}}, merging());
    ASSERT_EQ(list.lines.size(), 3u);
    EXPECT_EQ(list.lines[0].frequency, 1500.0);
    EXPECT_EQ(list.lines[1].frequency, 1000.0);
    EXPECT_EQ(list.lines[2].frequency, 500.0);
    EXPECT_EQ(list.lines[0].group, 2);  // 3.0 ppm: Hc
    EXPECT_EQ(list.lines[2].group, 0);
    const tessaly::ListedCells cells =
        tessaly::listed_cells(list.lines[0], 500.0, {{"Ha", 1.0}, {"Hb", 2.0}, {"Hc", 3.0}});
    EXPECT_EQ(cells.ppm, "3.00000");
    EXPECT_EQ(cells.hz, "1500.0000");
    EXPECT_EQ(cells.percent, "100.00");
    EXPECT_EQ(cells.group, "Hc");
}

tessaly::SpinSystem ax(double j) {
    tessaly::SpinSystem system;
    system.settings.frequency = 500.0;
    system.groups = {{"Ha", 1.0, 1, "1H"}, {"Hx", 3.0, 1, "1H"}};
    system.couplings = {{0, 1, j}};
    return system;
}

// Weakly coupled AX at 500 MHz, 1 and 3 ppm (Δν/J ≈ 140): each line is one
// spin flipping α→β. The AB closed form places them at
// ν_c ± D/2 + m·J with D = √(Δν² + J²), m the partner's M, whose α is
// m = −½ in the model's frame (linelist.h); the outer lines have
// (1 − J/D)/(1 + J/D) of the inner ones' intensity.
constexpr double kCentre = 1000.0, kDelta = 1000.0;

double ab_line(double j, int side, int partnerM2) {
    return kCentre + side * 0.5 * std::hypot(kDelta, j) + 0.5 * partnerM2 * j;
}

TEST(LineFlips, AxLinesAreSingleFlipsAtTheirClosedFormPositions) {
    struct Expected {
        int side;       // −1 Ha, +1 Hx
        int partnerM2;  // 2m of the partner: −1 α, +1 β
        const char* flip;
    };
    const Expected expected[] = {{-1, -1, "αα→βα"}, {-1, +1, "αβ→ββ"}, {+1, -1, "αα→αβ"}, {+1, +1, "βα→ββ"}};
    for (const double j : {7.0, -7.0}) {
        const std::vector<tessaly::FlippedLine> flips = tessaly::line_flips(ax(j));
        ASSERT_EQ(flips.size(), 4u) << "J " << j;
        for (const Expected& e : expected) {
            const double hz = ab_line(j, e.side, e.partnerM2);
            int found = 0;
            for (const tessaly::FlippedLine& f : flips)
                if (std::fabs(f.frequency - hz) < kLineHz) {
                    ++found;
                    EXPECT_EQ(f.flip, e.flip) << "J " << j << " at " << hz;
                }
            EXPECT_EQ(found, 1) << "J " << j << " at " << hz;
        }
    }
}

// The window's own path lists the lines; the flips come from the block path
// and are found by frequency, and the groups by the table's rule.
TEST(LineFlips, ReachTheWindowPathsLines) {
    const double j = 7.0;
    const tessaly::SpinSystem system = ax(j);
    const std::vector<BlockLine> lines =
        tessaly::lines_of(tessaly::enumerate_transitions(tessaly::window_parameters(system), 500.0), 2);
    const std::vector<tessaly::TableGroup> groups = tessaly::table_groups(system);
    const LineList list = tessaly::line_list(lines, 500.0, groups, merging(), tessaly::line_flips(system));
    ASSERT_EQ(list.lines.size(), 4u);
    const double d = std::hypot(kDelta, j), outer = (1.0 - j / d) / (1.0 + j / d);
    struct Row {
        double hz;
        const char* flip;
        int group;
        double relative;
    };
    // By decreasing frequency, as the plot runs.
    const Row rows[] = {{ab_line(j, +1, +1), "βα→ββ", 1, outer},
                        {ab_line(j, +1, -1), "αα→αβ", 1, 1.0},
                        {ab_line(j, -1, +1), "αβ→ββ", 0, 1.0},
                        {ab_line(j, -1, -1), "αα→βα", 0, outer}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(list.lines[k].frequency, rows[k].hz, kLineHz) << k;
        EXPECT_EQ(list.lines[k].flip, rows[k].flip) << k;
        EXPECT_EQ(list.lines[k].group, rows[k].group) << k;
        EXPECT_NEAR(list.lines[k].relative, rows[k].relative, 1e-9) << k;
    }
}

TEST(LineFlips, NoneForGroupsOfEquivalentNuclei) {
    tessaly::SpinSystem ethyl;
    ethyl.settings.frequency = 400.0;
    ethyl.groups = {{"CH3", 1.2, 3, "1H"}, {"CH2", 3.6, 2, "1H"}};
    ethyl.couplings = {{0, 1, 7.1}};
    EXPECT_TRUE(tessaly::line_flips(ethyl).empty());
}

// A heteronuclear partner is a spin of the flip too; it never flips itself.
TEST(LineFlips, NameTheHeteronuclearPartnersState) {
    tessaly::SpinSystem hf;
    hf.settings.frequency = 500.0;
    hf.groups = {{"H", 4.0, 1, "1H"}, {"F", -120.0, 1, "19F"}};
    hf.couplings = {{0, 1, 48.0}};
    const std::vector<tessaly::FlippedLine> flips = tessaly::line_flips(hf);
    ASSERT_EQ(flips.size(), 2u);
    for (const tessaly::FlippedLine& f : flips)
        EXPECT_EQ(f.flip, f.frequency < 2000.0 ? "αα→βα" : "αβ→ββ") << f.frequency;
}

}  // namespace
