// The block path against independent answers: the window's full-matrix run
// for plain protons, explicit spins for equivalent groups, closed-form
// first-order multiplets for weak and heteronuclear coupling, the intensity
// sum rule, and the limits and refusals a user reads.
#include "simulation/blockspectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "simulation/simulation.h"
#include "simulation/stamping.h"
#include "spinparameters.h"

using tessaly::BlockLine;
using tessaly::SpinGroup;
using tessaly::SpinSystem;

namespace {

constexpr double kSpectrumTol = 1e-9;  // relative to the spectrum's maximum
// Used as an absolute bound on intensity sums, and relative to the multiplet's total where it is
// passed to expect_multiplet.
constexpr double kExact = 1e-12;

// Settings other than the frequency, and the observed nucleus, keep their defaults.
SpinSystem system_at(double frequency, std::vector<SpinGroup> groups,
                     std::vector<tessaly::GroupCoupling> couplings = {}) {
    SpinSystem system;
    system.settings.frequency = frequency;
    system.groups = std::move(groups);
    system.couplings = std::move(couplings);
    return system;
}

// Lines from either side of a comparison pass through the same stamping, so a difference in the
// spectra comes from the lines and not from how they are drawn.
quorvex::List<double> spectrum_of(const std::vector<BlockLine>& lines, const tessaly::Acquisition& acq) {
    quorvex::List<double> y;
    tessaly::stamp_spectrum(y, tessaly::stamped_lines(lines), acq);
    return y;
}

void expect_same_spectrum(const quorvex::List<double>& expected, const quorvex::List<double>& actual) {
    // The assertion leaves the helper when the sizes differ, before the loop could index past the
    // shorter list.
    ASSERT_EQ(expected.size(), actual.size());
    double peak = 0.0, worst = 0.0;
    for (unsigned k = 0; k < expected.size(); ++k) {
        peak = std::max(peak, std::fabs(expected[k]));
        worst = std::max(worst, std::fabs(expected[k] - actual[k]));
    }
    // Without this, two spectra that are zero everywhere would count as equal and the test would
    // show nothing.
    EXPECT_GT(peak, 0.0);
    EXPECT_LE(worst, kSpectrumTol * peak) << "largest difference " << worst << " of maximum " << peak;
}

double intensity_sum(const std::vector<BlockLine>& lines) {
    double sum = 0.0;
    for (const BlockLine& line : lines) sum += line.intensity;
    return sum;
}

// A multiplet line: lines closer than the tolerance taken together.
struct Peak {
    // While a peak is still collecting lines this holds the frequency of its first line; the
    // intensity-weighted mean replaces it when the peak is closed.
    double frequency;
    double intensity;
};

std::vector<Peak> peaks_between(std::vector<BlockLine> lines, double lo, double hi, double tol) {
    std::sort(lines.begin(), lines.end(),
              [](const BlockLine& a, const BlockLine& b) { return a.frequency < b.frequency; });
    std::vector<Peak> peaks;
    double weighted = 0.0;
    for (const BlockLine& line : lines) {
        if (line.frequency < lo || line.frequency > hi) continue;
        // The test for an empty list comes first, since there is no intensity to divide by yet.
        // Later divisions rely on the lines within the range having positive intensity.
        if (peaks.empty() || line.frequency - weighted / peaks.back().intensity > tol) {
            if (!peaks.empty()) peaks.back().frequency = weighted / peaks.back().intensity;
            peaks.push_back({line.frequency, 0.0});
            weighted = 0.0;
        }
        peaks.back().intensity += line.intensity;
        weighted += line.intensity * line.frequency;
    }
    // The last peak has no successor to close it, so its mean is set here.
    if (!peaks.empty()) peaks.back().frequency = weighted / peaks.back().intensity;
    return peaks;
}

// A first-order multiplet: `ratios` (e.g. 1 2 1) of `total` intensity, spaced
// by `spacing` around `centre`.
void expect_multiplet(const std::vector<Peak>& peaks, double centre, double spacing,
                      const std::vector<double>& ratios, double total, double positionTol,
                      double intensityTol) {
    // The number of lines must match before the loop indexes peaks by the position in ratios.
    ASSERT_EQ(peaks.size(), ratios.size());
    double norm = 0.0;
    for (double r : ratios) norm += r;
    for (std::size_t k = 0; k < ratios.size(); ++k) {
        // Offsets are symmetric about the centre: three lines spaced by 7 Hz lie at −7, 0 and 7,
        // four at −10.5, −3.5, 3.5 and 10.5.
        const double offset = (static_cast<double>(k) - 0.5 * (ratios.size() - 1)) * spacing;
        EXPECT_NEAR(peaks[k].frequency, centre + offset, positionTol) << "line " << k;
        // A line's share is its ratio over the sum of ratios: 1 2 1 with a total of 1.5 gives
        // 0.375, 0.75 and 0.375. The tolerance scales with the total, so weak outer lines get the
        // same absolute margin as strong ones.
        EXPECT_NEAR(peaks[k].intensity, total * ratios[k] / norm, intensityTol * total) << "line " << k;
    }
}

// Seeded random protons crowded into 0.5 ppm at 100 MHz with couplings of
// either sign: strongly coupled, and without degenerate levels. A fraction
// of the couplings may be left out, which splits the protons into
// independent components.
quorvex::Matrix<double> random_protons(std::mt19937& rng, int spins, double uncoupled) {
    std::uniform_real_distribution<double> shift(1.0, 1.5), coupling(-15.0, 15.0), chance(0.0, 1.0);
    std::vector<double> shifts(spins);
    std::vector<std::vector<double>> j(spins);
    for (int i = 0; i < spins; ++i) {
        shifts[i] = shift(rng);
        // Row i receives i couplings, one for each earlier spin. The chance is drawn for every
        // pair, the coupling just for pairs that are kept, so a change to the fraction or to the
        // order of the draws changes all systems that follow from the same seed. A fraction of 0
        // keeps every pair.
        for (int k = 0; k < i; ++k) j[i].push_back(chance(rng) < uncoupled ? 0.0 : coupling(rng));
    }
    return spin_parameters(shifts, j);
}

TEST(BlockSpectrum, EqualsTheWindowsFullMatrixRun) {
    std::mt19937 rng(20240611);
    // The 100 MHz here is written out again in the call to enumerate_transitions, and the two must
    // stay equal.
    const tessaly::SpectrumSettings settings{100.0, 0.5, 16, 12.0};
    const tessaly::Acquisition acq = tessaly::acquisition_of(settings);
    for (int spins = 1; spins <= 7; ++spins) {
        // Seven spins get two draws instead of three. The middle draw leaves out about 60 % of the
        // couplings, so every size also meets a system that may fall apart into independent parts.
        for (int draw = 0; draw < (spins < 7 ? 3 : 2); ++draw) {
            SCOPED_TRACE("spins " + std::to_string(spins) + ", draw " + std::to_string(draw));
            const quorvex::Matrix<double> p = random_protons(rng, spins, draw == 1 ? 0.6 : 0.0);
            quorvex::List<double> window;
            tessaly::simulate_spectrum(window, p, acq);
            const std::vector<BlockLine> lines = tessaly::block_lines(tessaly::proton_system(p, settings));
            expect_same_spectrum(window, spectrum_of(lines, acq));
            const std::vector<tessaly::Transition> transitions = tessaly::enumerate_transitions(p, 100.0);
            // Equal spectra could hide lines that coincide or are too weak to show, so the number
            // of lines is compared as well.
            EXPECT_EQ(lines.size(), transitions.size());
        }
    }
}

// The same system with every group of `count` spelled out as single spins,
// coupled to each other by `inner` Hz (which equivalence makes invisible).
SpinSystem explicit_spins(const SpinSystem& grouped, double inner) {
    SpinSystem system = system_at(grouped.settings.frequency, {});
    // Maps each group to the indices of its single spins: counts of 3 and 1 give {0, 1, 2} and
    // {3}.
    std::vector<std::vector<int>> members;
    for (const SpinGroup& group : grouped.groups) {
        members.emplace_back();
        for (int k = 0; k < group.count; ++k) {
            // The new spin's index is the current size of the group list, so its couplings have to
            // be added before it is appended. A group of three gets the pairs 0-1, 0-2 and 1-2.
            for (int other : members.back())
                system.couplings.push_back({other, int(system.groups.size()), inner});
            members.back().push_back(static_cast<int>(system.groups.size()));
            system.groups.push_back({group.label, group.shift, 1, group.nucleus});
        }
    }
    // One coupling between groups becomes one for every pair of their members, all with the same
    // J: CH3 with CH2 gives six.
    for (const tessaly::GroupCoupling& c : grouped.couplings)
        for (int a : members[c.first])
            for (int b : members[c.second]) system.couplings.push_back({a, b, c.j});
    return system;
}

TEST(BlockSpectrum, GroupsEqualTheirExplicitSpins) {
    struct Case {
        const char* name;
        SpinSystem grouped;
    };
    const std::vector<Case> cases = {
        {"CH3-CH, 400 MHz", system_at(400.0, {{"CH3", 1.2, 3, "1H"}, {"CH", 4.1, 1, "1H"}}, {{0, 1, 6.8}})},
        {"A2X3 strongly coupled, 40 MHz",
         system_at(40.0, {{"CH2", 1.35, 2, "1H"}, {"CH3", 1.1, 3, "1H"}}, {{0, 1, 7.3}})},
        {"CF3-CH2 with 19F, 300 MHz",
         system_at(300.0, {{"CF3", -75.0, 3, "19F"}, {"CH2", 3.9, 2, "1H"}, {"OH", 3.85, 1, "1H"}},
                   {{0, 1, 8.9}, {1, 2, 5.5}})},
        {"CD3-CH with 2H, 200 MHz",
         system_at(200.0, {{"CD3", 2.0, 3, "2H"}, {"CH", 2.05, 1, "1H"}, {"CH'", 2.1, 1, "1H"}},
                   {{0, 1, 1.1}, {1, 2, 9.0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tessaly::Acquisition acq = tessaly::acquisition_of(c.grouped.settings);
        // The points are changed on the finished acquisition, so its width still follows from the
        // settings, and both spectra are stamped on the same grid.
        acq.np = 8192;
        const std::vector<BlockLine> grouped = tessaly::block_lines(c.grouped, 0.0);
        expect_same_spectrum(spectrum_of(tessaly::block_lines(explicit_spins(c.grouped, 12.5), 0.0), acq),
                             spectrum_of(grouped, acq));
        // Each observed proton contributes 0.5, while other nuclei split lines but add no
        // intensity. CF3-CH2 with its OH has three protons and so a sum of 1.5.
        int observed = 0;
        for (const SpinGroup& g : c.grouped.groups) observed += g.nucleus == "1H" ? g.count : 0;
        EXPECT_NEAR(intensity_sum(grouped), 0.5 * observed, kExact);
    }
}

TEST(BlockSpectrum, EthylIsAFirstOrderTripletAndQuartet) {
    const SpinSystem ethyl = system_at(500.0, {{"CH3", 1.2, 3, "1H"}, {"CH2", 3.6, 2, "1H"}}, {{0, 1, 7.0}});
    const std::vector<BlockLine> lines = tessaly::block_lines(ethyl);
    // Δν/J ≈ 170: second order moves lines by J²/Δν ≈ 0.04 Hz and intensities by about 1 %.
    expect_multiplet(peaks_between(lines, 550.0, 650.0, 0.2), 600.0, 7.0, {1, 2, 1}, 1.5, 0.05, 0.02);
    // The centre is 3.6 ppm × 500 MHz = 1800 Hz, and two protons of 0.5 give a total of 1. The
    // merging distance of 0.2 Hz lies between the second-order shifts of about 0.04 Hz, which must
    // be gathered, and the 7 Hz between lines, which must not.
    expect_multiplet(peaks_between(lines, 1750.0, 1850.0, 0.2), 1800.0, 7.0, {1, 3, 3, 1}, 1.0, 0.05, 0.02);
}

TEST(BlockSpectrum, HeteronuclearMultipletsAreExactlyFirstOrder) {
    struct Case {
        const char* name;
        SpinSystem system;
        double spacing;
        std::vector<double> ratios;
    };
    // The ratios count the ways the neighbours' spin projections add up. Two spins 1 have nine
    // combinations that give sums from 2 to −2 in 1, 2, 3, 2 and 1 ways; a spin 3/2 has four
    // equally likely states. The boron coupling is given as {1, 0}, so the order of the pair is
    // exercised too.
    const std::vector<Case> cases = {
        {"CD2H: 1H beside two 2H",
         system_at(500.0, {{"H", 1.0, 1, "1H"}, {"D2", 1.0, 2, "2H"}}, {{0, 1, 1.9}}),
         1.9,
         {1, 2, 3, 2, 1}},
        {"1H on 11B",
         system_at(500.0, {{"H", 1.0, 1, "1H"}, {"B", 1.0, 1, "11B"}}, {{1, 0, 81.0}}),
         81.0,
         {1, 1, 1, 1}},
        // Equal shifts in ppm: two protons would collapse to one line.
        {"1H-19F",
         system_at(500.0, {{"H", 1.0, 1, "1H"}, {"F", 1.0, 1, "19F"}}, {{0, 1, 48.0}}),
         48.0,
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range lies around the proton at 1.0 ppm × 500 MHz = 500 Hz. The widest pattern, with
        // boron, reaches 1.5 × 81 = 121.5 Hz to either side and fits well within it.
        const std::vector<Peak> peaks = peaks_between(tessaly::block_lines(c.system), 0.0, 1000.0, 1e-6);
        expect_multiplet(peaks, 500.0, c.spacing, c.ratios, 0.5, 1e-9, kExact);
    }
}

TEST(BlockSpectrum, IntensitiesAddUpToHalfTheObservedProtons) {
    std::mt19937 rng(77);
    // 1H stands twice in the list so that it is drawn twice as often as any other nucleus; a draw
    // without it would have to sum to 0.
    const std::vector<const char*> nuclei = {"1H", "1H", "19F", "2H", "11B", "31P"};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(nuclei.size()) - 1), count(1, 3);
    std::uniform_real_distribution<double> shift(0.0, 3.0), coupling(-20.0, 20.0);
    for (int draw = 0; draw < 8; ++draw) {
        SpinSystem system = system_at(60.0, {});
        int observed = 0;
        for (int g = 0; g < 4; ++g) {
            const char* nucleus = nuclei[pick(rng)];
            // 11B has four states per spin, so its count is held at 1 to limit the size of the
            // system. No count is drawn in that case, which shifts the random numbers used after
            // it.
            const int n = std::string(nucleus) == "11B" ? 1 : count(rng);
            system.groups.push_back({"", shift(rng), n, nucleus});
            observed += std::string(nucleus) == "1H" ? n : 0;
            for (int other = 0; other < g; ++other) system.couplings.push_back({g, other, coupling(rng)});
        }
        EXPECT_NEAR(intensity_sum(tessaly::block_lines(system, 0.0)), 0.5 * observed, kExact)
            << "draw " << draw;
    }
}

SpinSystem strong_protons(int spins) {
    SpinSystem system = system_at(500.0, {});
    for (int i = 0; i < spins; ++i) {
        // Neighbouring shifts differ by 0.01 ppm, 5 Hz at 500 MHz, which is less than the J of 7
        // Hz. Every pair is coupled, so the system does not fall into independent parts.
        system.groups.push_back({"", 1.0 + 0.01 * i, 1, "1H"});
        for (int k = 0; k < i; ++k) system.couplings.push_back({i, k, 7.0});
    }
    return system;
}

// Σ_k C(n, k)³: the cubed block sizes of n coupled protons (Franel numbers).
double franel(int n) {
    double sum = 0.0, binomial = 1.0;
    for (int k = 0; k <= n; ++k) {
        sum += binomial * binomial * binomial;
        // Steps from C(n, k) to C(n, k + 1). Multiplying before dividing keeps every quotient a
        // whole number, so the sum is exact in a double; for n = 2 it is 1 + 8 + 1 = 10.
        binomial = binomial * (n - k) / (k + 1);
    }
    return sum;
}

TEST(BlockStatistics, CountsBlocksWithoutDiagonalising) {
    struct Case {
        const char* name;
        SpinSystem system;
        int problems, blocks, largest;
        double dimension;
        double cubicWork;  // 0: not checked
    };
    SpinSystem twoHalves = strong_protons(12);
    twoHalves.couplings.clear();  // two independent sextets: Fz of each is conserved
    // Integer division tells the halves apart: spins 0 to 5 give 0, spins 6 to 11 give 1, and
    // pairs within one half are coupled again.
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < i; ++k)
            if (i / 6 == k / 6) twoHalves.couplings.push_back({i, k, 7.0});
    // Coupled protons give one block per value of Fz: 13 for twelve protons, the largest C(12, 6)
    // = 924. The two sextets give 7 × 7 = 49 blocks up to 20 × 20 = 400, and their cubed sizes
    // factorise. The two equivalent protons in the last case have L = 1 or 0, and with three
    // species that do not mix every state is a block of its own: 18 + 6 = 24.
    const std::vector<Case> cases = {
        {"12 protons", strong_protons(12), 1, 13, 924, 4096.0, franel(12)},
        {"13 protons", strong_protons(13), 1, 14, 1716, 8192.0, franel(13)},
        {"two uncoupled sextets", twoHalves, 1, 49, 400, 4096.0, franel(6) * franel(6)},
        // CH3 (L = 3/2, 1/2, 1/2) x CH3 x four protons: 4 distinct problems.
        {"isoleucine-like",
         system_at(600.0,
                   {{"", 0.9, 3, "1H"},
                    {"", 0.95, 3, "1H"},
                    {"", 1.2, 1, "1H"},
                    {"", 1.45, 1, "1H"},
                    {"", 1.9, 1, "1H"},
                    {"", 3.65, 1, "1H"}},
                   {{0, 2, 7.4}, {1, 4, 6.9}, {2, 3, -13.5}, {2, 4, 5.0}, {3, 4, 6.0}, {4, 5, 5.5}}),
         4, 11 + 9 + 9 + 7, 52, 1024.0, 0.0},
        {"1H with 19F and 2H",
         system_at(500.0, {{"", 1.0, 2, "1H"}, {"", 2.0, 1, "19F"}, {"", 3.0, 1, "2H"}},
                   {{0, 1, 10.0}, {0, 2, 2.0}}),
         2, 3 * 2 * 3 + 1 * 2 * 3, 1, 4.0 * 2.0 * 3.0, 3 * 2 * 3 + 1 * 2 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Statistics are obtained even for the thirteen protons, whose largest block of 1716 makes
        // block_lines refuse the same system further down.
        const tessaly::BlockStatistics stats = tessaly::block_statistics(c.system);
        EXPECT_EQ(stats.problems, c.problems);
        EXPECT_EQ(stats.blocks, c.blocks);
        EXPECT_EQ(stats.largestBlock, c.largest);
        EXPECT_EQ(stats.dimension, c.dimension);
        if (c.cubicWork > 0.0) {
            // Exact equality works because these sums are whole numbers far below the 2^53 up to
            // which a double holds every integer.
            EXPECT_EQ(stats.cubicWork, c.cubicWork);
        }
    }
}

TEST(BlockStatistics, TotalSpinsOfAGroupSpanItsStates) {
    struct Case {
        // Here states is the number of levels of one spin: 2 for spin 1/2, 3 for spin 1 and 4 for
        // spin 3/2.
        int count, states;
        std::vector<tessaly::TotalSpin> expected;  // 2L and multiplicity, largest L first
    };
    // Each row follows from adding one spin at a time. Two spins 1 couple to L = 2, 1 and 0; a
    // third turns these into 3, 2, 1 and 2, 1, 0 and 1, so L = 3 occurs once, 2 twice, 1 three
    // times and 0 once.
    const std::vector<Case> cases = {
        {1, 2, {{1, 1}}},
        {3, 2, {{3, 1}, {1, 2}}},
        {4, 2, {{4, 1}, {2, 3}, {0, 2}}},
        {2, 3, {{4, 1}, {2, 1}, {0, 1}}},
        {3, 3, {{6, 1}, {4, 2}, {2, 3}, {0, 1}}},
        {2, 4, {{6, 1}, {4, 1}, {2, 1}, {0, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<tessaly::TotalSpin> spins = tessaly::total_spins(c.count, c.states);
        ASSERT_EQ(spins.size(), c.expected.size()) << c.count << " x " << c.states;
        double states = 0.0;
        for (std::size_t k = 0; k < spins.size(); ++k) {
            EXPECT_EQ(spins[k].twiceL, c.expected[k].twiceL);
            EXPECT_EQ(spins[k].multiplicity, c.expected[k].multiplicity);
            // A total spin L has 2L + 1 states, and over all L they must make up the full product
            // space: four spins 1/2 give 5 + 3 × 3 + 2 × 1 = 16 = 2^4.
            states += spins[k].multiplicity * (spins[k].twiceL + 1);
        }
        EXPECT_EQ(states, std::pow(c.states, c.count));
    }
}

// The error type cannot be deduced and is named at each call. An exception of an unrelated type is
// not caught here and fails the test through GoogleTest. The whole message is compared, so a
// change of wording must be made here too.
template <class Error>
void expect_refusal(const SpinSystem& system, const std::string& text) {
    try {
        tessaly::block_lines(system);
        ADD_FAILURE() << "accepted; expected: " << text;
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST(BlockSpectrum, RefusesWhatItCannotSimulate) {
    expect_refusal<tessaly::SimulationLimitError>(
        strong_protons(13),
        "the largest block of this spin system has 1716 states; at most 1024 can be diagonalised "
        "(use equivalent groups to shrink it)");
    // The limit on states counts the full space, 2^17 = 131072, although the equivalence of the
    // seventeen protons would leave far smaller blocks.
    expect_refusal<tessaly::SimulationLimitError>(
        system_at(500.0, {{"", 1.0, 17, "1H"}}),
        "this spin system has 131072 states; at most 65536 (16 spins 1/2) can be simulated");

    const SpinSystem good = system_at(500.0, {{"A", 1.0, 1, "1H"}, {"B", 2.0, 2, "1H"}}, {{0, 1, 7.0}});
    struct Case {
        const char* name;
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*spoil)(SpinSystem&);
        const char* text;
    };
    // Messages number groups and couplings from 1 while the code counts from 0, so second = 2 is
    // reported as group 3. The row with "1h" shows that nucleus names are case-sensitive.
    const std::vector<Case> cases = {
        {"observed 19F", [](SpinSystem& s) { s.observe = "19F"; },
         "only 1H spectra can be simulated, not 19F"},
        {"observed 2H", [](SpinSystem& s) { s.observe = "2H"; },
         "the observed nucleus 2H has spin 1; only spin-1/2 1H spectra can be simulated"},
        {"observed 11B", [](SpinSystem& s) { s.observe = "11B"; },
         "the observed nucleus 11B has spin 3/2; only spin-1/2 1H spectra can be simulated"},
        {"unknown observed", [](SpinSystem& s) { s.observe = "1h"; },
         "observed nucleus: unknown nucleus \"1h\""},
        {"unknown nucleus", [](SpinSystem& s) { s.groups[1].nucleus = "99X"; },
         "group 2 (B): unknown nucleus \"99X\""},
        {"empty count", [](SpinSystem& s) { s.groups[0].count = 0; },
         "group 1 (A): count must be at least 1"},
        {"shift not finite", [](SpinSystem& s) { s.groups[0].shift = NAN; },
         "group 1 (A): shift is not finite"},
        {"missing group", [](SpinSystem& s) { s.couplings[0].second = 2; },
         "coupling 1-3: no such group (there are 2)"},
        {"self coupling", [](SpinSystem& s) { s.couplings[0].second = 0; },
         "coupling 1-1: a group cannot couple to itself"},
        {"coupled twice",
         [](SpinSystem& s) {
             // The pair is added the other way round, so a duplicate must be recognised whatever
             // the order of its two groups.
             s.couplings.push_back({1, 0, 3.0});
         },
         "coupling 2-1: the pair is coupled twice"},
        {"J not finite", [](SpinSystem& s) { s.couplings[0].j = INFINITY; },
         "coupling 1-2: J is not a finite number"},
        {"no frequency", [](SpinSystem& s) { s.settings.frequency = 0.0; },
         "the spectrometer frequency must be a positive number of MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case spoils a fresh copy, so each system carries a single defect and the message
        // can be traced to it.
        SpinSystem spoiled = good;
        c.spoil(spoiled);
        expect_refusal<tessaly::SpinSystemError>(spoiled, c.text);
    }
}

}  // namespace
