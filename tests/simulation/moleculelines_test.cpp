// Weakly coupled clusters against the exact block path on systems small
// enough for both, the partition's merges and refusals, and the limits a
// user reads.
#include "simulation/moleculelines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "simulation/clusterpartition.h"
#include "simulation/stamping.h"
#include "text/quoting.h"

using tessaly::BlockLine;
using tessaly::MoleculeLines;
using tessaly::MoleculeMethod;
using tessaly::MoleculeOptions;
using tessaly::SpinGroup;
using tessaly::SpinSystem;

namespace {

constexpr double kSpectrumFloor = 1e-3;     // of the maximum, beside 2.6·e/w
constexpr double kRegionShare = 0.02;       // relative, per well-separated region
constexpr double kStrongLine = 0.3;         // of the strongest line: the lines compared one by one
constexpr double kCoincident = 1e-3;        // Hz: lines this close are one peak
constexpr double kPositionRounding = 1e-6;  // Hz, beside e
constexpr double kBelowThreshold = 1e-4;    // intensity of the lines left out

SpinSystem protons(double frequency, const std::vector<double>& shifts,
                   const std::vector<tessaly::GroupCoupling>& couplings, double lineWidth = 1.0) {
    SpinSystem system;
    system.settings.frequency = frequency;
    system.settings.lineWidth = lineWidth;
    for (std::size_t k = 0; k < shifts.size(); ++k)
        system.groups.push_back({"H" + std::to_string(k + 1), shifts[k], 1, "1H"});
    system.couplings = couplings;
    return system;
}

MoleculeOptions clusters_at(double toleranceHz) {
    MoleculeOptions options;
    options.toleranceHz = toleranceHz;
    options.method = MoleculeMethod::Clusters;
    return options;
}

struct Peak {
    double frequency;
    double intensity;
};

std::vector<Peak> peaks_of(std::vector<BlockLine> lines) {
    std::sort(lines.begin(), lines.end(),
              [](const BlockLine& a, const BlockLine& b) { return a.frequency < b.frequency; });
    std::vector<Peak> peaks;
    for (const BlockLine& line : lines) {
        if (!peaks.empty() && line.frequency - peaks.back().frequency < kCoincident)
            peaks.back().intensity += line.intensity;
        else
            peaks.push_back({line.frequency, line.intensity});
    }
    return peaks;
}

// Every strong exact peak has a clustered peak within e.
void expect_strong_lines_within(const std::vector<Peak>& exact, const std::vector<Peak>& clustered,
                                double e) {
    double strongest = 0.0;
    for (const Peak& p : exact) strongest = std::max(strongest, p.intensity);
    int compared = 0;
    for (const Peak& p : exact) {
        if (p.intensity < kStrongLine * strongest) continue;
        double nearest = INFINITY;
        for (const Peak& q : clustered) nearest = std::min(nearest, std::fabs(q.frequency - p.frequency));
        EXPECT_LE(nearest, e + kPositionRounding) << "exact line at " << p.frequency << " Hz";
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

void expect_spectra_within(const SpinSystem& system, const MoleculeLines& exact,
                           const MoleculeLines& clustered) {
    const tessaly::Acquisition acq = tessaly::acquisition_of(system.settings);
    quorvex::List<double> a, b;
    tessaly::stamp_spectrum(a, tessaly::stamped_lines(exact.lines), acq);
    tessaly::stamp_spectrum(b, tessaly::stamped_lines(clustered.lines), acq);
    double peak = 0.0, worst = 0.0;
    for (unsigned k = 0; k < a.size(); ++k) {
        peak = std::max(peak, std::fabs(a[k]));
        worst = std::max(worst, std::fabs(a[k] - b[k]));
    }
    const double allowed =
        (kSpectrumFloor + 2.6 * clustered.largestEstimate / system.settings.lineWidth) * peak;
    EXPECT_LE(worst, allowed) << "largest difference " << worst << " of maximum " << peak;
}

double share(const std::vector<BlockLine>& lines, double lo, double hi) {
    double in = 0.0, all = 0.0;
    for (const BlockLine& line : lines) {
        all += line.intensity;
        if (line.frequency >= lo && line.frequency <= hi) in += line.intensity;
    }
    return in / all;
}

// n protons 0.15 ppm apart in a chain, J 7 Hz, at 800 MHz.
SpinSystem long_chain(int n) {
    std::vector<double> shifts;
    std::vector<tessaly::GroupCoupling> couplings;
    for (int k = 0; k < n; ++k) {
        shifts.push_back(0.5 + 0.15 * k);
        if (k > 0) couplings.push_back({k - 1, k, 7.0});
    }
    return protons(800.0, shifts, couplings);
}

struct AccuracyCase {
    const char* name;
    SpinSystem system;
    double toleranceHz;
    std::vector<std::vector<int>> clusters;          // the partition expected
    std::size_t cores;                               // cores within it (couplings between them z·z)
    std::vector<std::pair<double, double>> regions;  // Hz
};

std::vector<AccuracyCase> accuracy_cases() {
    std::vector<AccuracyCase> cases;
    // AB (1.00/1.03 ppm, J 12) and CD (3.00/3.04 ppm, J 10) at 400 MHz,
    // joined by J(B-C) = 0.6 Hz: the partner pair's mixing is what counts.
    cases.push_back({"two strong fragments, one weak link",
                     protons(400.0, {1.00, 1.03, 3.00, 3.04}, {{0, 1, 12.0}, {2, 3, 10.0}, {1, 2, 0.6}}),
                     0.2,
                     {{0, 1}, {2, 3}},
                     2,
                     {{380.0, 430.0}, {1180.0, 1235.0}}});
    // Six protons 0.5 ppm apart at 800 MHz, vicinal J 7 Hz: every coupling weak.
    std::vector<tessaly::GroupCoupling> chain;
    for (int k = 0; k + 1 < 6; ++k) chain.push_back({k, k + 1, 7.0});
    cases.push_back({"chain spread at high field",
                     protons(800.0, {1.0, 1.5, 2.0, 2.5, 3.0, 3.5}, chain),
                     0.1,
                     {{0}, {1}, {2}, {3}, {4}, {5}},
                     6,
                     {{780.0, 820.0}, {1180.0, 1220.0}, {2780.0, 2820.0}}});
    // A strongly coupled AB next to C (Δν 180 Hz, J 7: 0.14 Hz over the
    // tolerance) must become one cluster; D, 0.5 Hz away in J, stays apart.
    cases.push_back({"the partition merges",
                     protons(400.0, {1.00, 1.05, 1.50, 4.00}, {{0, 1, 15.0}, {1, 2, 7.0}, {2, 3, 0.5}}),
                     0.05,
                     {{0, 1, 2}, {3}},
                     2,
                     {{380.0, 440.0}, {580.0, 620.0}, {1590.0, 1610.0}}});
    // H1 far from an AB-like pair (H2-H3, J 12 over 70 Hz) at 500 MHz: its
    // own flip-flop with H2 is within the tolerance, H2's mixing is not, so
    // H1 joins the pair's cluster by z·z and sees H2's true eigenstates.
    // H4, weakly coupled to H1 alone, is a field that moves H1's lines only.
    cases.push_back({"a far proton joined by z·z to a strong pair",
                     protons(500.0, {3.40, 1.10, 0.96, 4.50}, {{0, 1, 10.0}, {1, 2, 12.0}, {0, 3, 4.0}}, 0.5),
                     0.05,
                     {{0, 1, 2}, {3}},
                     3,
                     {{1680.0, 1720.0}, {460.0, 570.0}, {2240.0, 2260.0}}});
    return cases;
}

TEST(MoleculeLines, ClustersAgreeWithTheExactPathWithinTheirEstimate) {
    for (const AccuracyCase& c : accuracy_cases()) {
        SCOPED_TRACE(c.name);
        const MoleculeLines exact = tessaly::molecule_lines(c.system, {});
        const MoleculeLines clustered = tessaly::molecule_lines(c.system, clusters_at(c.toleranceHz));
        ASSERT_TRUE(exact.exact);
        ASSERT_FALSE(clustered.exact);
        const tessaly::SpinModel model = tessaly::resolve_spin_system(c.system);
        const tessaly::ClusterPartition partition = tessaly::partition_clusters(model, c.toleranceHz);
        EXPECT_EQ(partition.clusters, c.clusters);
        EXPECT_EQ(std::set<int>(partition.coreOf.begin(), partition.coreOf.end()).size(), c.cores);
        EXPECT_GT(clustered.largestEstimate, 0.0);
        EXPECT_LE(clustered.largestEstimate, c.toleranceHz);
        EXPECT_TRUE(clustered.overTolerance.empty());
        expect_strong_lines_within(peaks_of(exact.lines), peaks_of(clustered.lines),
                                   clustered.largestEstimate);
        expect_spectra_within(c.system, exact, clustered);
        for (const auto& [lo, hi] : c.regions) {
            const double expected = share(exact.lines, lo, hi);
            EXPECT_GT(expected, 0.0) << lo << "-" << hi << " Hz";
            EXPECT_NEAR(share(clustered.lines, lo, hi), expected, kRegionShare * expected) << lo << "-" << hi;
        }
    }
}

// The flip-flop estimate against the exact lines of two groups alone: every
// line of the exact spectrum lies within it of a first-order line, and it is
// not much above the largest such distance (the factor 2 of a level-shift
// count would show). Closed form for AB: (√(Δν²+J²) − Δν)/2 ≈ J²/(4Δν).
TEST(MoleculeLines, FlipFlopEstimateBoundsTheExactShiftOfTwoGroups) {
    constexpr double kSeenLine = 0.05;    // of the strongest line: weaker ones are not compared
    constexpr double kTightEnough = 0.7;  // the largest true shift is at least this share of the estimate
    struct PairCase {
        const char* name;
        int countA, countB;
        double shiftA, shiftB, j;  // ppm at 400 MHz, Hz
    };
    const std::vector<PairCase> cases = {
        {"AB", 1, 1, 1.00, 1.25, 7.0},   {"AB, larger J", 1, 1, 2.00, 2.10, 6.0},
        {"A3X", 3, 1, 0.92, 1.52, 6.5},  {"A2X", 2, 1, 1.30, 1.80, 7.0},
        {"A3B3", 3, 3, 0.90, 1.60, 7.0}, {"A2B2", 2, 2, 1.30, 2.00, -12.0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpinSystem system = protons(400.0, {c.shiftA, c.shiftB}, {{0, 1, c.j}});
        system.groups[0].count = c.countA;
        system.groups[1].count = c.countB;
        const tessaly::SpinModel model = tessaly::resolve_spin_system(system);
        const double estimate = tessaly::flip_flop_line_shift(model.groups[0], model.groups[1], c.j, 0.0);
        const std::vector<Peak> exact = peaks_of(tessaly::molecule_lines(system, {}).lines);
        const std::vector<Peak> firstOrder =
            peaks_of(tessaly::molecule_lines(system, clusters_at(1e3)).lines);
        double strongest = 0.0, largest = 0.0;
        for (const Peak& p : exact) strongest = std::max(strongest, p.intensity);
        for (const Peak& p : exact) {
            if (p.intensity < kSeenLine * strongest) continue;
            double nearest = INFINITY;
            for (const Peak& q : firstOrder)
                nearest = std::min(nearest, std::fabs(q.frequency - p.frequency));
            largest = std::max(largest, nearest);
        }
        EXPECT_LE(largest, estimate + kPositionRounding);
        EXPECT_GE(largest, kTightEnough * estimate);
        if (c.countA == 1 && c.countB == 1) {
            const double dnu = 400.0 * std::fabs(c.shiftB - c.shiftA);
            EXPECT_NEAR(largest, 0.5 * (std::hypot(dnu, c.j) - dnu), kPositionRounding);
        }
    }
}

// H1 with two partners upfield, each coupling within the tolerance: their
// second-order shifts of H1's levels add, so H1's lines move by more than
// either estimate and within their sum.
TEST(MoleculeLines, ShiftsOfSeveralCouplingsOnOneLineAddUpToTheGroupEstimate) {
    const SpinSystem system = protons(400.0, {3.0, 1.0, 1.2}, {{0, 1, 10.0}, {0, 2, 10.0}});
    const MoleculeLines exact = tessaly::molecule_lines(system, {});
    const MoleculeLines clustered = tessaly::molecule_lines(system, clusters_at(0.05));
    ASSERT_EQ(clustered.clusters, 3);
    const std::vector<Peak> exactPeaks = peaks_of(exact.lines), clusteredPeaks = peaks_of(clustered.lines);
    double largest = 0.0;
    for (const Peak& p : exactPeaks) {
        if (p.frequency < 1100.0) continue;  // H1's lines
        double nearest = INFINITY;
        for (const Peak& q : clusteredPeaks)
            nearest = std::min(nearest, std::fabs(q.frequency - p.frequency));
        largest = std::max(largest, nearest);
    }
    EXPECT_GT(largest, clustered.largestEstimate);
    EXPECT_LE(largest, clustered.largestGroupEstimate + kPositionRounding);
    expect_strong_lines_within(exactPeaks, clusteredPeaks, clustered.largestGroupEstimate);
}

// CH3 groups, CH2-like pairs and other nuclei go through the clusters as
// through the block path: the lines add up to half the protons.
TEST(MoleculeLines, ClusteredIntensitiesAddUpToHalfTheProtons) {
    SpinSystem system = protons(500.0, {0.9, 1.6, 1.7, 3.4, 2.1},
                                {{0, 1, 7.0}, {1, 2, -13.0}, {2, 3, 4.0}, {3, 4, 10.0}, {0, 5, 2.0}});
    system.groups[0].count = 3;
    system.groups.push_back({"F", -120.0, 1, "19F"});
    const MoleculeLines clustered = tessaly::molecule_lines(system, clusters_at(0.05));
    double sum = 0.0;
    for (const BlockLine& line : clustered.lines) sum += line.intensity;
    // Less only the lines under the amplitude threshold, as in the exact path.
    EXPECT_NEAR(sum, 0.5 * 7, kBelowThreshold);
}

// The fit's line model: a function of the system alone, partition and all.
// Couplings conserve Fz, so the first moment of the lines is ½·Σ n_g·ν_g
// whatever the clusters (the partner fields are symmetric about 0).
TEST(MoleculeLines, AsALineModelFollowsTheSystemOfTwentyProtons) {
    const std::function<std::vector<tessaly::StampedLine>(const SpinSystem&)> model =
        [](const SpinSystem& s) { return tessaly::molecule_stamped_lines(s, 0.05); };
    SpinSystem system = long_chain(14);
    for (int g : {0, 5, 10}) system.groups[g].count = 3;  // three CH3: twenty protons
    for (double move : {0.0, 0.3}) {
        system.groups[7].shift += move;
        const std::vector<tessaly::StampedLine> lines = model(system);
        double sum = 0.0, moment = 0.0, expected = 0.0;
        for (const tessaly::StampedLine& line : lines) {
            sum += line.amplitude;
            moment += line.amplitude * line.frequency;
        }
        for (const SpinGroup& g : system.groups)
            expected += 0.5 * g.count * g.shift * system.settings.frequency;
        // Lines under the threshold are left out, up to kBelowThreshold for every two protons.
        EXPECT_NEAR(sum, 10.0, 10.0 * kBelowThreshold);
        EXPECT_NEAR(moment, expected, 10.0 * kBelowThreshold * 4000.0) << "moved " << move;
    }
}

TEST(MoleculeLines, TheClusterLimitLeavesCouplingsOverTheToleranceAndNamesThem) {
    // AB strongly coupled; a cluster limit too small for the pair.
    const SpinSystem system = protons(400.0, {1.00, 1.03, 3.0}, {{0, 1, 12.0}, {1, 2, 0.1}});
    MoleculeOptions options = clusters_at(0.05);
    options.maxClusterWork = 1.0;
    const MoleculeLines result = tessaly::molecule_lines(system, options);
    EXPECT_EQ(result.clusters, 3);
    ASSERT_EQ(result.overTolerance.size(), 1u);
    EXPECT_EQ(tessaly::molecule_warning(result, options),
              "warning: 1 coupling is taken to first order beyond the tolerance of 0.05 Hz, since merging "
              "its clusters would pass the cluster limit: \"H1\"-\"H2\" (J 12 Hz, estimate " +
                  tessaly::message_number(result.largestEstimate) + " Hz)");
    EXPECT_EQ(result.largestEstimate, result.overTolerance.front().estimate);
    EXPECT_EQ(tessaly::molecule_warning(tessaly::molecule_lines(system, clusters_at(0.05)), options), "");
}

// 64 protons at 1-3 ppm (500 MHz), 30 % of the pairs coupled by up to 20
// Hz (seeded): every group is forced into one core that no cluster can
// hold. The search stops at its budget of partner fields and says why,
// instead of weighing clusters for ever.
SpinSystem dense_molecule() {
    std::mt19937 random(41);
    std::uniform_real_distribution<double> shift(1.0, 3.0), j(-20.0, 20.0), chance(0.0, 1.0);
    std::vector<double> shifts;
    for (int k = 0; k < 64; ++k) shifts.push_back(shift(random));
    std::vector<tessaly::GroupCoupling> couplings;
    for (int a = 0; a < 64; ++a)
        for (int b = a + 1; b < 64; ++b)
            if (chance(random) < 0.3) couplings.push_back({a, b, j(random)});
    return protons(500.0, shifts, couplings);
}

TEST(MoleculeLines, ADenseMoleculeStopsChoosingClustersAtTheBudgetAndSaysWhy) {
    constexpr double kBudget = 2e5;  // partner fields; the default is 4·2^20
    MoleculeOptions options = clusters_at(0.05);
    options.maxPartitionFields = kBudget;
    const SpinSystem system = dense_molecule();
    const tessaly::ClusterPartition partition =
        tessaly::partition_clusters(tessaly::resolve_spin_system(system), 0.05, tessaly::limits::kMaxClusterWork,
                                    kBudget);
    EXPECT_TRUE(partition.searchStopped);
    EXPECT_EQ(partition.forcedCore.size(), 64u);
    try {
        tessaly::molecule_lines(system, options);
        ADD_FAILURE() << "not refused";
    } catch (const tessaly::SimulationLimitError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the clusters of this spin system could not be chosen within the partition's limit of 200000 "
                  "partner fields weighed; no partition within the cluster limit keeps every coupling taken to "
                  "first order within the tolerance of 0.05 Hz: the 64 groups \"H1\", \"H2\", \"H3\", \"H4\", "
                  "\"H5\", \"H6\", \"H7\", \"H8\", ... are coupled too strongly to be taken apart, and together "
                  "they pass the cluster limit");
    }
    // A chain whose neighbours are each over the tolerance: forced into one
    // core beyond the limit, the search still runs to its end within the
    // budget, and the couplings left over are warned of.
    const tessaly::ClusterPartition chain =
        tessaly::partition_clusters(tessaly::resolve_spin_system(long_chain(64)), 0.05);
    EXPECT_FALSE(chain.searchStopped);
    EXPECT_EQ(chain.forcedCore.size(), 64u);
}

TEST(MoleculeLines, EqualShiftsThatCoupleAreNeverSplit) {
    const SpinSystem system = protons(400.0, {2.0, 2.0, 5.0}, {{0, 1, 7.0}, {1, 2, 0.1}});
    const tessaly::ClusterPartition p =
        tessaly::partition_clusters(tessaly::resolve_spin_system(system), 1000.0);
    EXPECT_EQ(p.clusters, (std::vector<std::vector<int>>{{0, 1}, {2}}));
}

TEST(MoleculeLines, ChoosesTheExactPathWhenItCanAndSaysSo) {
    const SpinSystem small = protons(400.0, {1.0, 1.1, 3.0}, {{0, 1, 7.0}, {1, 2, 0.4}});
    const MoleculeLines result = tessaly::molecule_lines(small, {});
    EXPECT_TRUE(result.exact);
    EXPECT_EQ(result.largestEstimate, 0.0);
    EXPECT_EQ(tessaly::molecule_summary(result, {}),
              "# exact: one Hamiltonian, no coupling taken to first order\n");
    const MoleculeOptions loose = clusters_at(0.3);
    const MoleculeLines clustered = tessaly::molecule_lines(small, loose);
    EXPECT_EQ(
        tessaly::molecule_summary(clustered, loose),
        "# 2 weakly coupled clusters; largest estimated line shift of a coupling taken to first order " +
            tessaly::message_number(clustered.largestEstimate) + " Hz, of all those of one group " +
            tessaly::message_number(clustered.largestGroupEstimate) + " Hz (tolerance 0.3 Hz)\n");
}

TEST(MoleculeLines, LimitsAndRefusals) {
    const MoleculeLines sixtyFour = tessaly::molecule_lines(long_chain(64), {});
    EXPECT_FALSE(sixtyFour.exact);
    EXPECT_EQ(sixtyFour.lines.empty(), false);
    struct Refusal {
        const char* name;
        std::function<void()> run;
        std::string text;
    };
    MoleculeOptions exact;
    exact.method = MoleculeMethod::Exact;
    MoleculeOptions negative;
    negative.toleranceHz = -0.1;
    const std::vector<Refusal> refusals = {
        {"65 spins", [] { tessaly::molecule_lines(long_chain(65), {}); },
         "this spin system has as many states as 65 spins 1/2; at most 64 can be simulated"},
        {"exact beyond the block path", [&] { tessaly::molecule_lines(long_chain(17), exact); },
         "this spin system has 131072 states; at most 65536 (16 spins 1/2) can be simulated; it cannot be "
         "simulated exactly (a tolerance allows weakly coupled clusters)"},
        {"negative tolerance", [&] { tessaly::molecule_lines(long_chain(3), negative); },
         "the tolerance must be a number of Hz, at least 0, not -0.1"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        try {
            r.run();
            ADD_FAILURE() << "not refused";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), r.text);
        }
    }
}

}  // namespace
