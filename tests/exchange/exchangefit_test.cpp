// The exchange fit against spectra made independently of it: two uncoupled
// singlets exchanging, in the closed (Gutowsky–Holm, McConnell) form, with
// seeded noise. A fitted rate or population must lie within 3 standard
// errors of the truth for nearly every seed, and the deviations in standard
// errors have a root mean square near 1 (the errors neither too small nor
// too large), in the slow, coalescing and fast regimes; and the names the
// fit refuses.
#include "exchange/exchangefit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "exchange/exchangefile.h"

using tessaly::ExchangeFitResult;
using tessaly::ExchangeSystem;
using tessaly::FitRequest;
using tessaly::SpinSystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMHz = 100.0;
constexpr double kShiftA = 2.00, kShiftB = 2.10;  // ppm: Δν = 10 Hz
constexpr double kLineWidth = 1.0;                // Hz
constexpr double kSnr = 100.0;                    // tallest point over the noise's σ
constexpr int kSeeds = 20;
constexpr int kMostOutside = 1;  // of kSeeds beyond 3σ: 95 % within
constexpr double kWithinErrors = 3.0;
constexpr double kLeastRms = 0.5, kMostRms = 1.5;  // of the deviations in standard errors

SpinSystem singlets(double shiftA, double shiftB) {
    SpinSystem system;
    system.settings.frequency = kMHz;
    system.settings.lineWidth = kLineWidth;
    system.settings.pointsK = 4;
    system.settings.widthPpm = 10.0;
    system.groups.push_back({"A", shiftA, 1, "1H"});
    system.groups.push_back({"B", shiftB, 1, "1H"});
    return system;
}

// A and B swapping at `rate`: one species, one mutual process.
ExchangeSystem swapping(double rate) {
    ExchangeSystem system;
    system.species.push_back({"", 1.0, singlets(kShiftA, kShiftB)});
    system.processes.push_back({"flip", rate, {{0, 1}}});
    return system;
}

// One proton per species, at A in "a" and at B in "b", exchanging.
ExchangeSystem two_species(double pa, double rate) {
    SpinSystem a;
    a.settings = singlets(0, 0).settings;
    a.groups.push_back({"H", kShiftA, 1, "1H"});
    SpinSystem b = a;
    b.groups[0].shift = kShiftB;
    ExchangeSystem system;
    system.species.push_back({"a", pa, a});
    system.species.push_back({"b", 1.0 - pa, b});
    system.processes.push_back({"k", rate, {}, 0, 1});
    return system;
}

// The two-site line shape at ν (Hz), ka the rate from a to b, kb = ka·pa/pb:
//   g = Re[(pa·(B + 2·ka)... )] in the general form
//   g(ω) = Re[(pa·(B + kb + ka) + pb·(A + ka + kb)) / (A·B − ka·kb)] with
//   A = R2 + ka + i(ω − ωa), B = R2 + kb + i(ω − ωb),
// derived from (iω − L)⁻¹ of the 2 × 2 Bloch–McConnell matrix.
double two_site(double hz, double pa, double ka) {
    const double pb = 1.0 - pa, kb = ka * pa / pb, r2 = kPi * kLineWidth, w = 2.0 * kPi * hz;
    const std::complex<double> i(0.0, 1.0);
    const std::complex<double> a = r2 + ka + i * (w - 2.0 * kPi * kShiftA * kMHz);
    const std::complex<double> b = r2 + kb + i * (w - 2.0 * kPi * kShiftB * kMHz);
    // x solves [[a, −kb], [−ka, b]]·x = (pa, pb); the signal is xa + xb.
    const std::complex<double> det = a * b - ka * kb;
    const std::complex<double> xa = (b * pa + kb * pb) / det, xb = (a * pb + ka * pa) / det;
    return (xa + xb).real();
}

// 1.8 to 2.3 ppm, 0.05 Hz apart, scaled to a tallest point of 1, with a
// small sloped baseline and seeded Gaussian noise of σ = 1/kSnr.
tessaly::MeasuredSpectrum measured(double pa, double ka, unsigned seed) {
    tessaly::MeasuredSpectrum data;
    data.observeMHz = kMHz;
    data.nucleus = "1H";
    for (double hz = 180.0; hz <= 230.0; hz += 0.05) data.hz.push_back(hz);
    double peak = 0.0;
    for (double hz : data.hz) peak = std::max(peak, two_site(hz, pa, ka));
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0 / kSnr);
    for (double hz : data.hz) {
        data.ppm.push_back(hz / kMHz);
        data.y.push_back(two_site(hz, pa, ka) / peak + 0.01 + 1e-4 * (hz - 180.0) + noise(rng));
    }
    return data;
}

FitRequest request_for(const ExchangeSystem& start, tessaly::MeasuredSpectrum data,
                       std::vector<std::string> vary) {
    FitRequest request;
    request.start = start.species.front().system;
    request.data = std::move(data);
    request.vary = std::move(vary);
    return request;
}

const tessaly::FittedParameter& parameter(const ExchangeFitResult& result, const std::string& name) {
    for (const auto& p : result.fit.parameters)
        if (p.name == name) return p;
    throw std::runtime_error("no parameter " + name);
}

// Errors that are honest, not merely large: the deviations from the truth,
// in standard errors, have a root mean square near 1 over the seeds (its
// own scatter over 20 seeds is about 0.16).
void expect_honest_errors(double squares) {
    const double rms = std::sqrt(squares / kSeeds);
    EXPECT_GT(rms, kLeastRms);
    EXPECT_LT(rms, kMostRms);
}

struct RateCase {
    const char* regime;
    double rate;  // s⁻¹
    // Beyond coalescence the spectrum is one line whose centre, width and
    // area are all it shows: the shifts and the natural width must be known
    // (from the slow limit), and the rate is fitted alone.
    bool shiftsAndWidthKnown;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.regime;
}

class RateFit : public ::testing::TestWithParam<RateCase> {};

// Started at twice the rate, and where they vary, 0.01 ppm off in both
// shifts and at 1.5 Hz wide.
TEST_P(RateFit, FindsTheTrueRateWithinItsError) {
    const RateCase c = GetParam();
    const double truth = c.rate;
    ExchangeSystem start = swapping(2.0 * truth);
    std::vector<std::string> vary{"rate:flip"};
    if (!c.shiftsAndWidthKnown) {
        start.species[0].system.groups[0].shift += 0.01;
        start.species[0].system.groups[1].shift -= 0.01;
        start.species[0].system.settings.lineWidth = 1.5;
        vary = {"A", "B", "rate:flip"};
    }
    int outside = 0;
    double squares = 0.0;  // of the deviations from the truth in standard errors
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        FitRequest request = request_for(start, measured(0.5, truth, seed), vary);
        request.fitWidth = !c.shiftsAndWidthKnown;
        const ExchangeFitResult result = fit_exchange_system(start, request);
        const tessaly::FittedParameter& rate = parameter(result, "rate:flip");
        ASSERT_TRUE(result.fit.converged) << "seed " << seed << ": " << result.fit.message;
        ASSERT_TRUE(std::isfinite(rate.stdError) && rate.stdError > 0.0);
        EXPECT_DOUBLE_EQ(result.fitted.processes[0].rate, rate.value);
        if (std::abs(rate.value - truth) > kWithinErrors * rate.stdError) ++outside;
        squares += std::pow((rate.value - truth) / rate.stdError, 2);
    }
    EXPECT_LE(outside, kMostOutside);
    expect_honest_errors(squares);
}

// Coalescence at k = π·Δν/√2; slow and fast a decade either side.
INSTANTIATE_TEST_SUITE_P(Regimes, RateFit,
                         ::testing::Values(RateCase{"slow", 3.0, false},
                                           RateCase{"coalescence", kPi * 10.0 / std::sqrt(2.0), false},
                                           RateCase{"fast", 250.0, true}),
                         [](const auto& i) { return std::string(i.param.regime); });

// Unequal populations and the rate together, the other species following.
TEST(ExchangeFit, FindsAPopulationAndTheRateOfTwoSpecies) {
    const double pa = 0.7, rate = 15.0;
    const ExchangeSystem start = two_species(0.5, 30.0);
    int outside = 0;
    double squares = 0.0;  // of the deviations from the truth in standard errors
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        const ExchangeFitResult result = fit_exchange_system(
            start, request_for(start, measured(pa, rate, seed), {"a:H", "b:H", "population:a", "rate:k"}));
        ASSERT_TRUE(result.fit.converged) << "seed " << seed << ": " << result.fit.message;
        const tessaly::FittedParameter& p = parameter(result, "population:a");
        EXPECT_DOUBLE_EQ(result.fitted.species[0].population, p.value);
        EXPECT_DOUBLE_EQ(result.fitted.species[1].population, 1.0 - p.value);
        if (std::abs(p.value - pa) > kWithinErrors * p.stdError) ++outside;
        squares += std::pow((p.value - pa) / p.stdError, 2);
    }
    EXPECT_LE(outside, kMostOutside);
    expect_honest_errors(squares);
}

// The file the fitted system is written to reads back as the same system.
TEST(ExchangeFit, FittedSystemRoundTripsThroughTheFile) {
    const ExchangeSystem start = two_species(0.5, 30.0);
    const ExchangeFitResult result =
        fit_exchange_system(start, request_for(start, measured(0.7, 15.0, 1), {"population:a", "rate:k"}));
    const std::string text = tessaly::exchange_system_json(result.fitted);
    EXPECT_EQ(tessaly::exchange_system_json(tessaly::parse_exchange_system(text)), text);
    const ExchangeSystem back = tessaly::parse_exchange_system(text);
    EXPECT_EQ(back.processes[0].rate, result.fitted.processes[0].rate);
    EXPECT_EQ(back.species[0].population, result.fitted.species[0].population);
    EXPECT_EQ(back.species[1].population, result.fitted.species[1].population);
}

struct Refusal {
    const char* what;
    bool twoSpecies;
    std::vector<std::string> vary;
    const char* message;  // a part of the FitError's text
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.what;
}

class ExchangeFitRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ExchangeFitRefuses, NamingTheCause) {
    const Refusal& c = GetParam();
    const ExchangeSystem start = c.twoSpecies ? two_species(0.5, 30.0) : swapping(20.0);
    try {
        fit_exchange_system(start, request_for(start, measured(0.5, 20.0, 1), c.vary));
        FAIL() << "accepted";
    } catch (const tessaly::FitError& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExchangeFitRefuses,
    ::testing::Values(
        Refusal{"unknownRate", false, {"rate:spin"}, "\"rate:spin\""},
        Refusal{"unknownSpecies", true, {"population:c"}, "\"population:c\""},
        Refusal{"everyUnknownLabel", true, {"rate:spin", "population:c"}, "\"rate:spin\", \"population:c\""},
        Refusal{"populationOfOneSpecies", false, {"population:a"}, "one species"},
        Refusal{"bothPopulations", true, {"population:a", "population:b"}, "add up to 1"},
        Refusal{"shiftWithoutSpecies", true, {"H"}, "SPECIES:H"},
        Refusal{"unknownShift", false, {"C"}, "\"C\""}),
    [](const auto& i) { return std::string(i.param.what); });

// The exchange spectrum gives every line one width: a group's own shape is
// refused, not dropped without a word.
TEST(ExchangeFit, RefusesAGroupsOwnLineShape) {
    const ExchangeSystem start = swapping(20.0);
    FitRequest request = request_for(start, measured(0.5, 20.0, 1), {});
    request.shapePerGroup = true;
    try {
        fit_exchange_system(start, request);
        FAIL() << "accepted";
    } catch (const tessaly::FitError& e) {
        EXPECT_NE(std::string(e.what()).find("one line width"), std::string::npos) << e.what();
    }
}

}  // namespace
