// Exchange systems at the edges a careless or hostile file reaches: sizes
// whose counts overflow 32 bits, refused at once with their true size; a
// minor species whose way back is extremely fast, where the total intensity
// (conserved at every rate) tells a right spectrum from a wrong one.
#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <string>
#include <vector>

#include "exchange/exchangespectrum.h"
#include "simulation/spinmodel.h"

using tessaly::ExchangeSystem;
using tessaly::SpinSystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSumRuleTol = 1e-8;    // Σ c_k against R2·N/2, relative
constexpr double kIntegralTol = 2e-3;   // lost Lorentzian tails of a finite window

SpinSystem protons(const std::vector<double>& shifts) {
    SpinSystem system;
    system.settings.frequency = 100.0;
    system.settings.lineWidth = 1.0;
    system.settings.pointsK = 4;
    system.settings.widthPpm = 10.0;
    for (std::size_t k = 0; k < shifts.size(); ++k)
        system.groups.push_back({"H" + std::to_string(k), shifts[k], 1, "1H"});
    return system;
}

// ------------------------------------------------------------ sizes

struct SizeCase {
    const char* name;
    int singles;      // single protons, the first two swapped
    int groupCount;   // or two groups of this many, swapped (when singles is 0)
    const char* size;  // the true size the refusal names
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

ExchangeSystem sized(const SizeCase& c) {
    ExchangeSystem system;
    SpinSystem s = protons(std::vector<double>(c.singles ? c.singles : 2, 1.0));
    for (std::size_t k = 0; k < s.groups.size(); ++k) s.groups[k].shift = 1.0 + 0.05 * double(k);
    if (c.singles == 0)
        for (tessaly::SpinGroup& g : s.groups) g.count = c.groupCount;
    system.species.push_back({"", 1.0, s});
    system.processes.push_back({"swap", 10.0, {{0, 1}}});
    return system;
}

const SizeCase kSizes[] = {
    {"SeventeenSingles", 17, 0, "131072 states"},
    {"TwentySingles", 20, 0, "1048576 states"},
    {"TwentySevenSingles", 27, 0, "134217728 states"},
    {"ThirtyOneSingles", 31, 0, "2147483648 states"},
    {"ThirtyTwoSingles", 32, 0, "4294967296 states"},
    {"SixtyThreeSingles", 63, 0, "9223372036854775808 states"},
    {"TwoGroupsOfNineSwapped", 0, 9, "262144 states"},
};

class SizeRefusal : public ::testing::TestWithParam<SizeCase> {};

// Refused before anything the size of the system is built: at once, by the
// true count.
TEST_P(SizeRefusal, NamesTheTrueSizeAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    try {
        tessaly::require_exchange_limits(sized(GetParam()));
        FAIL() << "not refused";
    } catch (const tessaly::SimulationLimitError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().size), std::string::npos) << e.what();
    }
    // Not a timing test: building the basis took tens of seconds and gigabytes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(Reproducers, SizeRefusal, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<SizeCase>& p) { return p.param.name; });

// Sixteen spins fit the state limit; their Liouville block is counted in 64
// bits (12870 · 11440 · 2 species does not fit 32).
TEST(SizeRefusal, SixteenSinglesNameTheirBlockIn64Bits) {
    ExchangeSystem system;
    std::vector<double> shifts(16);
    for (int k = 0; k < 16; ++k) shifts[k] = 1.0 + 0.1 * k;
    system.species.push_back({"a", 0.5, protons(shifts)});
    system.species.push_back({"b", 0.5, protons(shifts)});
    system.processes.push_back({"k", 10.0, {}, 0, 1});
    EXPECT_EQ(tessaly::largest_liouville_block(system), std::int64_t{12870} * 11440 * 2);
}

// ------------------------------------------------------------ populations

struct PopulationCase {
    const char* name;
    double minor;  // population of the second species
    double rate;   // s⁻¹, first to second; back at rate·(1 − minor)/minor
};

void PrintTo(const PopulationCase& c, std::ostream* os) { *os << c.name; }

const PopulationCase kPopulations[] = {
    {"Equal_Slow", 0.5, 40.0},
    {"Equal_Fastest", 0.5, 1e9},
    {"Percent_Slow", 1e-2, 40.0},
    {"Percent_Fastest", 1e-2, 1e9},
    {"Tiny_Slow", 1e-6, 40.0},
    {"Tiny_Fast", 1e-6, 1e4},
    {"Reproducer_1e16_Rate40", 1e-16, 40.0},
    {"Reproducer_1e9_Rate1e9", 1e-9, 1e9},
    {"WayBack1e13_AsFarAsAFitGoes", 1e-4, 1e9},
    {"WayBackJustBelowTheLimit", 1e-6, 1e9},
    {"Vanishing_Rate0", 1e-160, 0.0},
    {"Vanishing_Rate1", 1e-160, 1.0},
};

class MinorSpecies : public ::testing::TestWithParam<PopulationCase> {};

// Right (the total intensity kept, in the weights and on the points) or
// refused with the reason; never a spectrum of another intensity.
TEST_P(MinorSpecies, KeepsTheTotalIntensityOrIsRefused) {
    const PopulationCase& c = GetParam();
    ExchangeSystem system;
    system.species.push_back({"major", 1.0 - c.minor, protons({2.0, 2.4, 3.1})});
    system.species.push_back({"minor", c.minor, protons({2.2, 2.1, 3.3})});
    system.species[0].system.couplings = {{0, 1, 9.0}, {1, 2, 3.0}};
    system.processes.push_back({"k", c.rate, {}, 0, 1});
    std::vector<tessaly::ExchangeMode> modes;
    try {
        modes = tessaly::exchange_modes(system);
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("way back"), std::string::npos) << e.what();
        return;
    }
    std::complex<double> sum = 0.0;
    for (const tessaly::ExchangeMode& m : modes) sum += m.weight;
    const double expected = kPi * 1.0 * 3.0 / 2.0;
    EXPECT_NEAR(sum.real(), expected, kSumRuleTol * expected);
    EXPECT_NEAR(sum.imag(), 0.0, kSumRuleTol * expected);
    // And where it is seen: on the points of a window far wider than every
    // line, which a mode decaying at the way back's rate never reaches.
    std::vector<double> hz(1 << 16), y;
    const double step = 40000.0 / double(hz.size());
    for (std::size_t j = 0; j < hz.size(); ++j) hz[j] = -20000.0 + step * double(j);
    tessaly::spectrum_at(y, modes, hz);
    double area = 0.0;
    for (double v : y) area += v * step;
    EXPECT_NEAR(area, expected / 2.0, kIntegralTol * expected);  // ∫ dν = ∫ dω / 2π
}

INSTANTIATE_TEST_SUITE_P(Sweep, MinorSpecies, ::testing::ValuesIn(kPopulations),
                         [](const ::testing::TestParamInfo<PopulationCase>& p) { return p.param.name; });

// What the window's field and a fit's bound offer: the fastest rate whose
// way back can still be computed.
TEST(MinorSpecies, FastestRateKeepsTheWayBackWithinItsLimit) {
    const struct {
        const char* name;
        double minor, fastest;
    } cases[] = {{"equal populations", 0.5, tessaly::limits::kMaxExchangeRate},
                 {"one percent", 1e-2, tessaly::limits::kMaxExchangeRate},
                 {"1e-7", 1e-7, tessaly::limits::kMaxReverseRate * 1e-7 / (1.0 - 1e-7)}};
    for (const auto& c : cases) {
        ExchangeSystem system;
        system.species.push_back({"major", 1.0 - c.minor, protons({2.0})});
        system.species.push_back({"minor", c.minor, protons({2.2})});
        system.processes.push_back({"k", 1.0, {}, 0, 1});
        EXPECT_DOUBLE_EQ(tessaly::fastest_rate(system, system.processes[0]), c.fastest) << c.name;
    }
}

}  // namespace
