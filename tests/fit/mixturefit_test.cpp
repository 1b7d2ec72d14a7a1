// Mixture fits on synthetic mixtures of known amounts: each line summed
// untruncated at every point (not the fit's own evaluation) with seeded
// noise; the amounts found within their errors, an absent molecule at zero,
// offsets found from a start several line widths off, the reference's
// normalisation, and the refusals.
#include "fit/mixturefit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>

#include "simulation/blockspectrum.h"
#include "simulation/mixture.h"

namespace tessaly {
namespace {

constexpr double kMhz = 400.0;
constexpr double kSigmas = 4.0;  // a fitted amount lies this many standard errors from the truth at most

const char* const kMolecules = R"({"frequency": 400, "lineWidth": 1.2, "molecules": [
  {"label": "propyl", "spins": [{"label": "CH3", "shift": 1.03, "count": 3},
     {"label": "CH2", "shift": 1.62, "count": 2}, {"label": "X", "shift": 3.39, "count": 2}],
   "couplings": [{"between": ["CH3", "CH2"], "J": 7.4}, {"between": ["CH2", "X"], "J": 6.8}]},
  {"label": "ab", "spins": [{"label": "A", "shift": 3.30}, {"label": "B", "shift": 3.36}],
   "couplings": [{"between": ["A", "B"], "J": 12.0}]},
  {"label": "singlet", "lineWidth": 0.8, "spins": [{"label": "S", "shift": 0.0, "count": 9}]},
  {"label": "absent", "spins": [{"label": "D", "shift": 2.10, "count": 2}, {"label": "E", "shift": 2.50}],
   "couplings": [{"between": ["D", "E"], "J": 5.0}]}]})";

// The measured spectrum of `truth` (amounts in intensity units) from −0.2 to 4 ppm.
MeasuredSpectrum synthetic(const Mixture& truth, double noise, unsigned seed) {
    MeasuredSpectrum d;
    d.observeMHz = kMhz;
    d.nucleus = "1H";
    const int points = 32768;
    for (int i = 0; i < points; ++i) {
        d.hz.push_back((-0.2 + 4.2 * i / (points - 1)) * kMhz);
        d.ppm.push_back(d.hz.back() / kMhz);
    }
    d.y.assign(points, 0.0);
    for (std::size_t m = 0; m < truth.molecules.size(); ++m) {
        const SpinSystem system = molecule_system(truth, m);
        // Lorentzian lines of area amount·amplitude·(π/2)·w_mixture, whatever the molecule's width w.
        const double w = system.settings.lineWidth, height = truth.molecules[m].amount * truth.settings.lineWidth / w;
        for (const StampedLine& line : block_stamped_lines(system))
            for (int i = 0; i < points; ++i) {
                const double u = (d.hz[i] - line.frequency) / w;
                d.y[i] += height * line.amplitude / (1.0 + 4.0 * u * u);
            }
    }
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, noise);
    for (double& v : d.y) v += 5.0 + normal(rng);
    return d;
}

struct Truth {
    Mixture mixture;
    MeasuredSpectrum data;
};

// Amounts 300 : 120 : 40 : 0 (intensity units), the propyl moved by 0.004 ppm, the ab by −0.003.
Truth truth() {
    Truth t{parse_mixture(kMolecules), {}};
    const double amounts[] = {300.0, 120.0, 40.0, 0.0};
    for (std::size_t m = 0; m < 4; ++m) t.mixture.molecules[m].amount = amounts[m];
    for (SpinGroup& g : t.mixture.molecules[0].groups) g.shift += 0.004;
    for (SpinGroup& g : t.mixture.molecules[1].groups) g.shift -= 0.003;
    t.data = synthetic(t.mixture, 2.0, 7);
    return t;
}

double amount(const MixtureFitResult& r, const char* label) {
    for (const Molecule& m : r.fitted.molecules)
        if (m.label == label) return m.amount;
    return NAN;
}
double amount_error(const MixtureFitResult& r, const char* label) {
    for (const Molecule& m : r.fitted.molecules)
        if (m.label == label) return m.amountError.value_or(INFINITY);
    return NAN;
}

TEST(MixtureFit, AmountsRelativeToTheReferenceWithOffsetsFound) {
    const Truth t = truth();
    MixtureFitRequest request{parse_mixture(kMolecules), t.data, {}, {"offset:propyl", "offset:ab"}, {}};
    request.reference = MixtureReference{"singlet", 0.5};
    const MixtureFitResult r = fit_mixture(request);
    EXPECT_TRUE(r.converged) << r.message;
    // The truth relative to the singlet's 40 units, which stand for 0.5.
    const struct {
        const char* label;
        double expected;
    } expected[] = {{"propyl", 0.5 * 300 / 40}, {"ab", 0.5 * 120 / 40}, {"singlet", 0.5}, {"absent", 0.0}};
    for (const auto& e : expected) {
        const double error = amount_error(r, e.label);
        EXPECT_LT(error, 0.01 * 0.5 * 300 / 40) << e.label;
        EXPECT_NEAR(amount(r, e.label), e.expected, kSigmas * error + 1e-12) << e.label;
    }
    EXPECT_NEAR(r.parameters[0].value, 0.004, 1e-4);
    EXPECT_NEAR(r.parameters[1].value, -0.003, 1e-4);
    // The fitted file moves the molecule's shifts by its offset.
    EXPECT_NEAR(r.fitted.molecules[0].groups[0].shift, 1.034, 1e-4);
}

// Without a reference the amounts add up to the start's: fractions of 4 here.
TEST(MixtureFit, AmountsWithoutReferenceKeepTheStartsSum) {
    const Truth t = truth();
    const MixtureFitRequest request{parse_mixture(kMolecules), t.data, {}, {"offset:propyl", "offset:ab"}, {}};
    const MixtureFitResult r = fit_mixture(request);
    double sum = 0.0;
    for (const Molecule& m : r.fitted.molecules) sum += m.amount;
    EXPECT_NEAR(sum, 4.0, 1e-9);
    EXPECT_NEAR(amount(r, "ab") / amount(r, "propyl"), 120.0 / 300.0, 0.01);
}

// A width and a shift of one molecule, with the amounts of all.
TEST(MixtureFit, WidthAndShiftOfOneMolecule) {
    Truth t = truth();
    t.mixture.molecules[1].lineWidth = 2.0;
    t.mixture.molecules[1].groups[1].shift += 0.002;
    t.data = synthetic(t.mixture, 2.0, 11);
    const MixtureFitRequest request{parse_mixture(kMolecules), t.data, {{-0.1, 0.1}, {0.9, 3.5}},
                                    {"offset:propyl", "offset:ab", "width:ab", "ab:B"}, {}};
    const MixtureFitResult r = fit_mixture(request);
    EXPECT_TRUE(r.converged) << r.message;
    EXPECT_NEAR(r.parameters[2].value, 2.0, kSigmas * r.parameters[2].stdError);
    // B moved by the offset and by its own 0.002 ppm.
    EXPECT_NEAR(r.parameters[1].value + r.parameters[3].value, 3.36 - 0.003 + 0.002,
                kSigmas * (r.parameters[1].stdError + r.parameters[3].stdError));
    EXPECT_NEAR(amount(r, "ab") / amount(r, "propyl"), 120.0 / 300.0, 0.01);
    EXPECT_EQ(r.fitted.molecules[1].groups[1].shiftError, r.parameters[3].stdError);
    EXPECT_EQ(r.fitted.molecules[1].lineWidth, r.parameters[2].value);
}

// One compound given twice cannot be split: both named, no convergence claimed.
TEST(MixtureFit, OneCompoundTwiceIsUndetermined) {
    const Truth t = truth();
    Mixture twice = parse_mixture(kMolecules);
    twice.molecules.push_back(twice.molecules[1]);
    twice.molecules.back().label = "ab again";
    const MixtureFitResult r = fit_mixture({twice, t.data, {}, {}, {}});
    EXPECT_FALSE(r.converged);
    ASSERT_FALSE(r.undetermined.empty());
    EXPECT_NE(r.undetermined[0].find("amount:ab"), std::string::npos) << r.undetermined[0];
}

struct RefusedCase {
    const char* name;
    std::vector<std::string> vary;
    std::optional<MixtureReference> reference;
    std::string message;
    std::pair<double, double> region = {0.5, 4.0};
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

const RefusedCase kRefused[] = {
    {"NoMolecule", {"offset:nothing"}, {}, "\"offset:nothing\": no molecule is labelled \"nothing\""},
    {"NoGroup", {"ab:Q"}, {}, "\"ab:Q\": molecule \"ab\" has no group or pair of groups \"Q\""},
    {"NoCoupling", {"propyl:CH3-X"}, {}, "molecule \"propyl\" has no coupling between \"CH3\" and \"X\""},
    {"NoColon", {"ab"}, {}, "\"ab\": name offset:LABEL, width:LABEL, LABEL:A or LABEL:A-B"},
    {"Twice", {"offset:ab", "offset:ab"}, {}, "\"offset:ab\" is named twice"},
    {"UnknownReference", {}, MixtureReference{"DSS", 0.5}, "the reference \"DSS\" names no molecule"},
    {"ReferenceAtZero", {}, MixtureReference{"ab", 0.0}, "the reference amount must be a number above 0"},
    {"NoLineInTheRegion", {}, {}, "no line of the mixture falls within the regions", {3.9, 4.0}},
    {"ReferenceOutsideTheRegions", {}, MixtureReference{"singlet", 1.0}, "the reference \"singlet\" shows no signal"},
};

class MixtureFitRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MixtureFitRefused, SaysWhy) {
    static const Truth t = truth();
    // The singlet at 0 ppm lies outside the region.
    MixtureFitRequest request{parse_mixture(kMolecules), t.data, {GetParam().region}, GetParam().vary,
                              GetParam().reference};
    std::string message = "(accepted)";
    try {
        fit_mixture(request);
    } catch (const FitError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Requests, MixtureFitRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace tessaly
