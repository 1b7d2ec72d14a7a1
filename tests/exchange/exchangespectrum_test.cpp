// The exchange spectrum against independent answers: the two-site line
// shape in closed form (Gutowsky–Holm, general populations), the AB quartet
// under mutual exchange from its 2 × 2 blocks written out by hand,
// coalescence, the block path's lines at rate 0 and the averaged
// Hamiltonian's at a very high rate, the intensity sum rule and the limit.
#include "exchange/exchangespectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "simulation/blockspectrum.h"
#include "tests/case_names.h"

using tessaly::Acquisition;
using tessaly::ExchangeProcess;
using tessaly::ExchangeSystem;
using tessaly::SpinSystem;
using Complex = std::complex<double>;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kClosedFormTol = 1e-9;     // relative to the spectrum's maximum
constexpr double kExceptionalTol = 1e-6;    // at the two-site exceptional point, κ(V) ~ 1/√ε
constexpr double kFastLimitTol = 1e-3;      // residual exchange width at 1e9 s⁻¹, relative
constexpr double kSumRuleTol = 1e-10;       // Σ c_k against R2·N/2, relative
constexpr double kIntegralTol = 2e-3;       // lost Lorentzian tails of a finite window
constexpr double kCoalescenceTol = 1e-3;    // of k_c: the 0.01 Hz natural width moves it by ~1e-4
constexpr double kRoundingPerRate = 1e-15;
// The two solvers against each other: the symmetric path's reflections may
// grow rounding up to 1e4-fold each (measured: 4e-9 on six spins).
constexpr double kSolverTol = 1e-7;
constexpr double kReducedTol = 1e-8;  // two eigenproblems of different size, each ~1e-9 of the maximum  //
                                      // eigenvalues err by ~ε·‖L‖: relative ε·k/R2 per s⁻¹

SpinSystem protons(std::vector<double> shifts, std::vector<tessaly::GroupCoupling> couplings = {},
                   double lineWidth = 1.0) {
    SpinSystem system;
    system.settings.frequency = 100.0;
    system.settings.lineWidth = lineWidth;
    system.settings.pointsK = 4;
    system.settings.widthPpm = 10.0;
    for (std::size_t k = 0; k < shifts.size(); ++k)
        system.groups.push_back({std::string(1, char('A' + k)), shifts[k], 1, "1H"});
    system.couplings = std::move(couplings);
    return system;
}

ExchangeSystem two_species(const SpinSystem& a, const SpinSystem& b, double pa, double rate) {
    ExchangeSystem system;
    system.species.push_back({"a", pa, a});
    system.species.push_back({"b", 1.0 - pa, b});
    system.processes.push_back({"k", rate, {}, 0, 1});
    return system;
}

ExchangeSystem mutual(const SpinSystem& s, std::vector<tessaly::GroupSwap> swaps, double rate) {
    ExchangeSystem system;
    system.species.push_back({"", 1.0, s});
    system.processes.push_back({"swap", rate, std::move(swaps)});
    return system;
}

std::vector<double> spectrum(const ExchangeSystem& system, const Acquisition& acq,
                             tessaly::ExchangeSolver solver = tessaly::ExchangeSolver::automatic,
                             tessaly::ExchangeSolverUse* use = nullptr) {
    quorvex::List<double> y;
    tessaly::spectrum_of_modes(y, tessaly::exchange_modes(system, solver, use), acq);
    return std::vector<double>(y.vector(), y.vector() + y.size());
}

double frequency_at(const Acquisition& acq, int j) {
    return acq.fromHz + j * acq.resolution();
}

void expect_same(const std::vector<double>& expected, const std::vector<double>& actual, double tol) {
    ASSERT_EQ(expected.size(), actual.size());
    double peak = 0.0, worst = 0.0;
    std::size_t at = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        peak = std::max(peak, std::fabs(expected[k]));
        if (std::fabs(expected[k] - actual[k]) > worst) worst = std::fabs(expected[k] - actual[k]), at = k;
    }
    EXPECT_GT(peak, 0.0);
    EXPECT_LE(worst, tol * peak) << "at point " << at << " expected " << expected[at] << ", got "
                                 << actual[at];
}

// Re dᵀ·(iω − L)⁻¹·ρ0 for a 2 × 2 Liouvillian, by the explicit inverse.
double resolvent_2x2(const Complex l[2][2], const Complex start[2], const Complex detect[2], double omega) {
    const Complex i(0.0, 1.0);
    const Complex a = i * omega - l[0][0], b = -l[0][1], c = -l[1][0], d = i * omega - l[1][1];
    const Complex det = a * d - b * c;
    const Complex x0 = (d * start[0] - b * start[1]) / det, x1 = (a * start[1] - c * start[0]) / det;
    return (detect[0] * x0 + detect[1] * x1).real();
}

// ---------------------------------------------------------------- two sites

struct TwoSiteCase {
    double pa;
    double rate;  // s⁻¹ from a to b
};

void PrintTo(const TwoSiteCase& c, std::ostream* os) {
    *os << "pa " << c.pa << " k " << c.rate;
}

class TwoSite : public ::testing::TestWithParam<TwoSiteCase> {};

// Two uncoupled singlets νa, νb exchanging: with ka = k, kb = k·pa/pb and
// R2 = π·lw, the general Gutowsky–Holm (McConnell) line shape is
//   g(ω) = (R2/2)·Re[(pa·(B + 2ka) + pb·A) / (A·B − ka·kb)],
//   A = R2 + ka + i(ω − ωa), B = R2 + kb + i(ω − ωb),
// the factor ½ being one proton's static height over its two states.
TEST_P(TwoSite, MatchesTheClosedForm) {
    const TwoSiteCase c = GetParam();
    const double nua = 200.0, nub = 300.0;  // Hz at 100 MHz
    const ExchangeSystem system = two_species(protons({2.0}), protons({3.0}), c.pa, c.rate);
    const Acquisition acq = tessaly::acquisition_of(system.settings());
    const double r2 = kPi * 1.0, ka = c.rate, kb = c.rate * c.pa / (1.0 - c.pa);
    std::vector<double> expected(acq.np);
    for (int j = 0; j < acq.np; ++j) {
        const double w = 2.0 * kPi * frequency_at(acq, j);
        const Complex a(r2 + ka, w - 2.0 * kPi * nua), b(r2 + kb, w - 2.0 * kPi * nub);
        expected[j] = 0.5 * r2 * ((c.pa * (b + 2.0 * ka) + (1.0 - c.pa) * a) / (a * b - ka * kb)).real();
    }
    const bool exceptional = c.pa == 0.5 && c.rate == kPi * (nub - nua);
    expect_same(expected, spectrum(system, acq),
                (exceptional ? kExceptionalTol : kClosedFormTol) + kRoundingPerRate * c.rate);
    // The block's two eigenvectors coincide at the exceptional point, where
    // the complex orthogonal rotation breaks down (c² + s² = 1 with f² + g² = 0)
    // and the general path, nudged, must take over.
    tessaly::ExchangeSolverUse use;
    tessaly::exchange_modes(system, tessaly::ExchangeSolver::automatic, &use);
    EXPECT_EQ(use.generalBlocks, exceptional ? 1 : 0);
    EXPECT_EQ(use.symmetricBlocks, exceptional ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(SlowToFast, TwoSite,
                         ::testing::Values(TwoSiteCase{0.5, 0.0}, TwoSiteCase{0.5, 1.0},
                                           TwoSiteCase{0.5, 30.0}, TwoSiteCase{0.5, 222.0},
                                           TwoSiteCase{0.5, kPi * 100.0}, TwoSiteCase{0.5, 1000.0},
                                           TwoSiteCase{0.5, 1e5}, TwoSiteCase{0.8, 0.0},
                                           TwoSiteCase{0.8, 10.0}, TwoSiteCase{0.8, 150.0},
                                           TwoSiteCase{0.8, 600.0}, TwoSiteCase{0.3, 5000.0},
                                           TwoSiteCase{0.3, 1e9}),
                         tessaly::test::PrintedName());

// Equal populations coalesce at k = π·Δν/√2 (in the limit of no natural
// width): the centre turns from a dip into a peak, its second derivative
// passing through zero.
TEST(Coalescence, CentreCurvatureChangesSignAtPiDeltaNuOverRootTwo) {
    const double delta = 100.0, centre = 250.0, h = 0.05;
    const double kc = kPi * delta / std::sqrt(2.0);
    const auto curvature = [&](double rate) {
        const ExchangeSystem system =
            two_species(protons({2.0}, {}, 0.01), protons({3.0}, {}, 0.01), 0.5, rate);
        Acquisition acq = tessaly::acquisition_of(system.settings());
        acq.np = 3;
        acq.swHz = 3.0 * h;
        acq.fromHz = centre - h;
        const std::vector<double> y = spectrum(system, acq);
        return (y[0] - 2.0 * y[1] + y[2]) / (h * h) / y[1];  // relative to the height, per Hz²
    };
    const double below = curvature(0.97 * kc), at = curvature(kc), above = curvature(1.03 * kc);
    EXPECT_GT(below, 0.0);
    EXPECT_LT(above, 0.0);
    // Where the curvature crosses zero, by the secant through 0.97·k_c and k_c.
    const double crossing = 1.0 - 0.03 * at / (below - at);
    EXPECT_NEAR(crossing, 1.0, kCoalescenceTol)
        << "curvature " << below << " at 0.97 k_c, " << at << " at k_c";
}

// ---------------------------------------------------------------- AB quartet

class MutualAB : public ::testing::TestWithParam<double> {};

// A ↔ B swap of an AB system. With F+ observed, the coherences form two
// blocks of two: ⟨ββ| with the M = 0 pair (αβ, βα), and the M = 0 pair
// with |αα⟩. H in Hz on (αβ, βα) is [[δ/2 − J/4, J/2], [J/2, −δ/2 − J/4]]
// (δ = νa − νb), E(αα) = ν̄ + J/4, E(ββ) = −ν̄ + J/4 (ν̄ = (νa + νb)/2);
// the swap exchanges αβ and βα. Each block is written out and solved here.
TEST_P(MutualAB, MatchesTheHandWrittenBlocks) {
    const double rate = GetParam(), nua = 300.0, nub = 320.0, j = 12.0, r2 = kPi;
    const ExchangeSystem system = mutual(protons({3.0, 3.2}, {{0, 1, j}}), {{0, 1}}, rate);
    const Acquisition acq = tessaly::acquisition_of(system.settings());
    const double delta = nua - nub, mean = 0.5 * (nua + nub), w = 2.0 * kPi;
    const double h[2][2] = {{delta / 2 - j / 4, j / 2}, {j / 2, -delta / 2 - j / 4}};
    const double upper = mean + j / 4, lower = -mean + j / 4;
    const Complex i(0.0, 1.0);
    // Block 1: ρ(ββ, x), x ∈ {αβ, βα}: dρ/dt = −i·2π(E_ββ·ρ − ρ·H) − R2·ρ + k(ρ_swapped − ρ).
    // Block 2: ρ(x, αα): dρ/dt = −i·2π(H·ρ − E_αα·ρ) − R2·ρ + k(ρ_swapped − ρ).
    Complex l1[2][2], l2[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const double diagonal = a == b ? 1.0 : 0.0;
            const double swapped = a == b ? -rate : rate;
            l1[a][b] = -i * w * (lower * diagonal - h[b][a]) - r2 * diagonal + swapped;
            l2[a][b] = -i * w * (h[a][b] - upper * diagonal) - r2 * diagonal + swapped;
        }
    const Complex ones[2] = {1.0, 1.0};
    std::vector<double> expected(acq.np);
    for (int k = 0; k < acq.np; ++k) {
        const double omega = w * frequency_at(acq, k);
        // R2 over the four states; F+ elements are all 1.
        expected[k] =
            r2 / 4.0 * (resolvent_2x2(l1, ones, ones, omega) + resolvent_2x2(l2, ones, ones, omega));
    }
    expect_same(expected, spectrum(system, acq), kClosedFormTol);
}

INSTANTIATE_TEST_SUITE_P(SlowToFast, MutualAB, ::testing::Values(0.0, 2.0, 20.0, 44.0, 100.0, 1e3, 1e6),
                         [](const ::testing::TestParamInfo<double>& c) {
                             return "k" + tessaly::test::PrintedName()(c);
                         });

// ---------------------------------------------------------------- limits of rate

// Σ p·Lorentzian of height `intensity`, unbroadened by exchange: the static
// lines as the block path gives them, summed without truncation.
std::vector<double> lorentzian_sum(const std::vector<std::pair<double, SpinSystem>>& weighted,
                                   const Acquisition& acq) {
    std::vector<double> y(acq.np, 0.0);
    const double half = 0.5 * acq.lineWidth;
    for (const auto& [weight, system] : weighted)
        for (const tessaly::BlockLine& line : tessaly::block_lines(system, 0.0))
            for (int j = 0; j < acq.np; ++j) {
                const double x = (frequency_at(acq, j) - line.frequency) / half;
                y[j] += weight * line.intensity / (1.0 + x * x);
            }
    return y;
}

SpinSystem abx_with_group() {
    SpinSystem s = protons({2.0, 2.1, 3.0}, {{0, 1, 15.0}, {0, 2, 7.0}, {1, 2, 2.0}});
    s.groups.push_back({"Me", 1.2, 2, "1H"});
    s.groups.push_back({"F", -100.0, 1, "19F"});
    s.couplings.push_back({2, 3, 6.5});
    s.couplings.push_back({0, 4, 40.0});
    return s;
}

TEST(RateLimits, RateZeroIsTheStaticSpectrumOfEachSpeciesByPopulation) {
    SpinSystem other = abx_with_group();
    other.groups[0].shift = 2.4;
    other.couplings[1].j = 3.0;
    const ExchangeSystem system = two_species(abx_with_group(), other, 0.7, 0.0);
    const Acquisition acq = tessaly::acquisition_of(system.settings());
    expect_same(lorentzian_sum({{0.7, abx_with_group()}, {0.3, other}}, acq), spectrum(system, acq),
                kClosedFormTol);
}

TEST(RateLimits, FastSpeciesExchangeGivesThePopulationAveragedHamiltonian) {
    SpinSystem a = protons({2.0, 2.5}, {{0, 1, 8.0}}), b = protons({2.6, 2.2}, {{0, 1, 2.0}});
    const double pa = 0.25;
    SpinSystem averaged = a;
    for (int g = 0; g < 2; ++g)
        averaged.groups[g].shift = pa * a.groups[g].shift + (1 - pa) * b.groups[g].shift;
    averaged.couplings[0].j = pa * 8.0 + (1 - pa) * 2.0;
    const ExchangeSystem system = two_species(a, b, pa, 1e9);
    const Acquisition acq = tessaly::acquisition_of(system.settings());
    expect_same(lorentzian_sum({{1.0, averaged}}, acq), spectrum(system, acq), kFastLimitTol);
}

// Swapping A and B of an ABX whose X couples unequally averages their shifts
// and their couplings to X; J(A, B) and the X group's own stay.
TEST(RateLimits, FastMutualExchangeAveragesTheSwappedSpins) {
    SpinSystem s = abx_with_group();
    const ExchangeSystem system = mutual(s, {{0, 1}}, 1e9);
    SpinSystem averaged = s;
    averaged.groups[0].shift = averaged.groups[1].shift = 0.5 * (2.0 + 2.1);
    averaged.couplings[1].j = averaged.couplings[2].j = 0.5 * (7.0 + 2.0);
    // F couples to A only: half of it to each after averaging.
    averaged.couplings[4].j = 20.0;
    averaged.couplings.push_back({1, 4, 20.0});
    const Acquisition acq = tessaly::acquisition_of(system.settings());
    expect_same(lorentzian_sum({{1.0, averaged}}, acq), spectrum(system, acq), kFastLimitTol);
}

// ---------------------------------------------------------------- groups

// `system` with every group written out as its single spins (same shift and
// nucleus, each coupled to every member of the partner groups, swapped
// member by member): the calculation without any total-spin reduction.
ExchangeSystem expanded(const ExchangeSystem& system) {
    ExchangeSystem out = system;
    const std::vector<tessaly::SpinGroup>& groups = system.species.front().system.groups;
    std::vector<int> first;
    int spins = 0;
    for (const tessaly::SpinGroup& g : groups) first.push_back(spins), spins += g.count;
    for (std::size_t s = 0; s < system.species.size(); ++s) {
        const SpinSystem& from = system.species[s].system;
        SpinSystem& to = out.species[s].system;
        to.groups.clear();
        to.couplings.clear();
        for (const tessaly::SpinGroup& g : from.groups)
            for (int m = 0; m < g.count; ++m)
                to.groups.push_back({g.label + std::to_string(m + 1), g.shift, 1, g.nucleus});
        for (const tessaly::GroupCoupling& c : from.couplings)
            for (int i = 0; i < from.groups[c.first].count; ++i)
                for (int j = 0; j < from.groups[c.second].count; ++j)
                    to.couplings.push_back({first[c.first] + i, first[c.second] + j, c.j});
    }
    for (tessaly::ExchangeProcess& p : out.processes) {
        std::vector<tessaly::GroupSwap> swaps;
        for (const tessaly::GroupSwap& w : p.swaps)
            for (int m = 0; m < groups[w.first].count; ++m)
                swaps.push_back({first[w.first] + m, first[w.second] + m});
        p.swaps = swaps;
    }
    return out;
}

// A case of a table of systems, named for the test's name.
struct NamedSystem {
    const char* what;
    ExchangeSystem system;
};

void PrintTo(const NamedSystem& c, std::ostream* os) {
    *os << c.what;
}

std::string name_of(const ::testing::TestParamInfo<NamedSystem>& info) {
    return info.param.what;
}

class GroupsAsTheirSpins : public ::testing::TestWithParam<NamedSystem> {};

// The spectrum from the groups' total spins is that of their single spins.
TEST_P(GroupsAsTheirSpins, GiveTheSameSpectrum) {
    const ExchangeSystem& system = GetParam().system;
    const Acquisition acq = tessaly::acquisition_of(system.settings());
    EXPECT_LT(tessaly::largest_liouville_block(system), tessaly::largest_liouville_block(expanded(system)));
    expect_same(spectrum(expanded(system), acq), spectrum(system, acq), kReducedTol);
}

ExchangeSystem methyls(double rate) {
    SpinSystem s = protons({});
    s.groups = {{"Me1", 2.88, 3, "1H"}, {"Me2", 3.02, 3, "1H"}};
    return mutual(s, {{0, 1}}, rate);
}

// Two CH2 swapping, coupled to each other and unequally to a proton.
ExchangeSystem coupled_pairs() {
    SpinSystem s = protons({2.3});
    s.groups.push_back({"P", 2.0, 2, "1H"});
    s.groups.push_back({"Q", 2.1, 2, "1H"});
    s.couplings = {{1, 0, 7.0}, {2, 0, 3.0}, {1, 2, 5.0}};
    return mutual(s, {{1, 2}}, 30.0);
}

// An ethyl group exchanging between two species, a 19F group beside it.
ExchangeSystem ethyl_species() {
    SpinSystem a = protons({});
    a.groups = {{"Me", 1.2, 3, "1H"}, {"CH2", 1.5, 2, "1H"}, {"F", -80.0, 1, "19F"}};
    a.couplings = {{0, 1, 7.0}, {1, 2, 12.0}};
    SpinSystem b = a;
    b.groups[0].shift = 1.3;
    b.groups[1].shift = 1.45;
    b.couplings = {{0, 1, 6.0}, {0, 2, 2.0}};
    return two_species(a, b, 0.6, 40.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupsAsTheirSpins,
                         ::testing::Values(NamedSystem{"methylsSlow", methyls(10.0)},
                                           NamedSystem{"methylsCoalescing", methyls(31.0)},
                                           NamedSystem{"methylsFast", methyls(500.0)},
                                           NamedSystem{"coupledPairs", coupled_pairs()},
                                           NamedSystem{"ethylSpecies", ethyl_species()}),
                         name_of);

// ---------------------------------------------------------------- solvers

// n protons 2.00, 2.05, ... ppm at 400 MHz, J 7 Hz to neighbours and 1.5 Hz
// two apart: a chain whose blocks hold every coherence coupled to every other.
SpinSystem proton_chain(int n) {
    std::vector<double> shifts;
    std::vector<tessaly::GroupCoupling> couplings;
    for (int i = 0; i < n; ++i) shifts.push_back(2.0 + 0.05 * i);
    for (int i = 0; i + 1 < n; ++i) couplings.push_back({i, i + 1, 7.0});
    for (int i = 0; i + 2 < n; ++i) couplings.push_back({i, i + 2, 1.5});
    SpinSystem s = protons(shifts, couplings);
    s.settings.frequency = 400.0;
    return s;
}

// Spin i and spin n − 1 − i trade places, as in a ring flip.
ExchangeSystem flipped_chain(int n, double rate) {
    std::vector<tessaly::GroupSwap> swaps;
    for (int i = 0; i < n / 2; ++i) swaps.push_back({i, n - 1 - i});
    return mutual(proton_chain(n), swaps, rate);
}

// Six spins, shifts 2.0 + 0.05·i + 0.003·i² ppm, weak couplings, slow: the
// blocks on which the reduction started from e1 broke down four times.
ExchangeSystem weakly_coupled_six() {
    ExchangeSystem system = flipped_chain(6, 1.0);
    SpinSystem& s = system.species.front().system;
    for (int i = 0; i < 6; ++i) s.groups[i].shift = 2.0 + 0.05 * i + 0.003 * i * i;
    for (tessaly::GroupCoupling& c : s.couplings) c.j = (c.second - c.first == 1 ? 2.0 : 0.4) + 0.1 * c.first;
    return system;
}

// Two conformers of a four-spin chain at 30:70, one also swapping its ends.
ExchangeSystem chain_conformers(double rate) {
    SpinSystem other = proton_chain(4);
    other.groups[1].shift = 2.12;
    other.groups[3].shift = 1.97;
    other.couplings[0].j = 3.0;
    ExchangeSystem system = two_species(proton_chain(4), other, 0.3, rate);
    system.processes.push_back({"flip", 0.5 * rate, {{0, 3}, {1, 2}}});
    return system;
}

class Solvers : public ::testing::TestWithParam<NamedSystem> {};

// The complex symmetric path gives the general solver's spectrum, and takes
// every block of these systems (none is near an exceptional point).
TEST_P(Solvers, AgreeOnEveryBlock) {
    const ExchangeSystem& system = GetParam().system;
    const Acquisition acq = tessaly::acquisition_of(system.settings());
    tessaly::ExchangeSolverUse use;
    expect_same(spectrum(system, acq, tessaly::ExchangeSolver::general),
                spectrum(system, acq, tessaly::ExchangeSolver::automatic, &use), kSolverTol);
    EXPECT_GT(use.symmetricBlocks, 0);
    EXPECT_EQ(use.generalBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Solvers,
                         ::testing::Values(NamedSystem{"fiveSpinsSlow", flipped_chain(5, 2.0)},
                                           NamedSystem{"fiveSpinsCoalescing", flipped_chain(5, 30.0)},
                                           NamedSystem{"fiveSpinsFast", flipped_chain(5, 3000.0)},
                                           NamedSystem{"sixSpins", flipped_chain(6, 25.0)},
                                           NamedSystem{"sixSpinsWeaklyCoupled", weakly_coupled_six()},
                                           NamedSystem{"conformersSlow", chain_conformers(5.0)},
                                           NamedSystem{"conformersFast", chain_conformers(800.0)},
                                           NamedSystem{"methylsCoalescing", methyls(31.0)},
                                           NamedSystem{"coupledPairs", coupled_pairs()},
                                           NamedSystem{"ethylSpecies", ethyl_species()}),
                         name_of);

// ---------------------------------------------------------------- intensity

class Intensity : public ::testing::TestWithParam<double> {};

// Σ c_k = R2/D·Σ_s p_s·Tr(F+F−) = R2·N/2 for N protons (and the area, π·Σ Re c_k
// over ω, with it); the imaginary parts cancel.
TEST_P(Intensity, IsTheSameAtEveryRate) {
    SpinSystem a = protons({2.0, 2.4, 3.1}, {{0, 1, 9.0}, {1, 2, 3.0}});
    SpinSystem b = protons({2.2, 2.1, 3.3}, {{0, 1, 4.0}, {0, 2, 1.0}});
    ExchangeSystem system = two_species(a, b, 0.35, GetParam());
    system.processes.push_back({"swap", 0.5 * GetParam(), {{0, 1}}});
    Complex sum = 0.0;
    for (const tessaly::ExchangeMode& m : tessaly::exchange_modes(system)) sum += m.weight;
    const double expected = kPi * 1.0 * 3.0 / 2.0;
    EXPECT_NEAR(sum.real(), expected, kSumRuleTol * expected);
    EXPECT_NEAR(sum.imag(), 0.0, kSumRuleTol * expected);
    // The same on the points, from a window whose edges are far from every line.
    Acquisition acq = tessaly::acquisition_of(system.settings());
    acq.fromHz = -20000.0;
    acq.swHz = 50000.0;
    acq.np = 1 << 18;
    double area = 0.0;
    for (const double y : spectrum(system, acq)) area += y * acq.resolution();
    EXPECT_NEAR(area, expected / 2.0, kIntegralTol * expected);  // ∫ dν = ∫ dω / 2π
}

INSTANTIATE_TEST_SUITE_P(Rates, Intensity, ::testing::Values(0.0, 3.0, 50.0, 400.0, 1e4, 1e9),
                         [](const ::testing::TestParamInfo<double>& c) {
                             return "k" + tessaly::test::PrintedName()(c);
                         });

// ---------------------------------------------------------------- limit

TEST(LiouvilleLimit, SevenSpinsWithASwapAreRefusedNamingTheBlock) {
    const ExchangeSystem system =
        mutual(protons({1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0}, {{0, 1, 5.0}}), {{0, 1}}, 10.0);
    EXPECT_EQ(tessaly::largest_liouville_block(system), 35 * 35);
    try {
        tessaly::exchange_modes(system);
        FAIL() << "seven spins were not refused";
    } catch (const tessaly::ExchangeLimitError& e) {
        EXPECT_NE(std::string(e.what()).find("1225 coherences"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("at most 1024"), std::string::npos) << e.what();
    }
}

}  // namespace
