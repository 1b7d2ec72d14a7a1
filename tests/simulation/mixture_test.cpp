// Mixtures: the sum's normalisation against the closed form (line heights
// add up to half the protons, times the amount), a plain file unchanged,
// every refusal naming the molecule, and the writer's round trip.
#include "simulation/mixture.h"
#include "simulation/mixturelines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "quorvex/base/list.h"
#include "simulation/blockspectrum.h"
#include "simulation/spinmodel.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {
namespace {

constexpr double kRounding = 1e-12;  // relative, sums of a few hundred heights
// Lines below the amplitude threshold are left out of the sum of heights.
constexpr double kThresholdLoss = 1e-6;

// Members of a JSON object without the braces around them, so the same text can be spliced into a
// molecule or, as in PlainFileIsOneMoleculeUnchanged, into a file of its own. X gives no count and
// stands for one proton, which makes 3 + 2 + 1 = 6.
const char* const kPropyl = R"("spins": [{"label": "CH3", "shift": 1.03, "count": 3},
    {"label": "CH2", "shift": 1.89, "count": 2}, {"label": "X", "shift": 3.39}],
    "couplings": [{"between": ["CH3", "CH2"], "J": 7.4}, {"between": ["CH2", "X"], "J": 6.8}])";
// At the 400 MHz of mixture_text the shifts lie 0.05 · 400 = 20 Hz apart beside a J of 12 Hz, so
// the pair is strongly coupled and its lines are not plain first-order doublets.
const char* const kAB = R"("spins": [{"label": "A", "shift": 4.0}, {"label": "B", "shift": 4.05}],
    "couplings": [{"between": ["A", "B"], "J": 12.0}])";

// The argument is the inside of the array: objects already joined by commas, or an empty string
// for a list with no molecules.
std::string mixture_text(const std::string& molecules) {
    return R"({"frequency": 400, "pointsK": 16, "widthPpm": 6, "molecules": [)" + molecules + "]}";
}

// Label and lists go in verbatim, without JSON escaping. std::to_string writes six decimals, so
// 0.36 becomes 0.360000 and reads back as the same double, while an amount finer than 1e-6 would
// be lost.
std::string molecule(const char* label, double amount, const char* lists) {
    return std::string(R"({"label": ")") + label + R"(", "amount": )" + std::to_string(amount) + ", " +
           lists + "}";
}

// Heights are summed with their sign, so a negative amount gives a negative sum.
double height_sum(const std::vector<BlockLine>& lines) {
    double sum = 0.0;
    for (const BlockLine& line : lines) sum += line.intensity;
    return sum;
}

struct AmountCase {
    const char* name;
    double amount;
};
const AmountCase kAmounts[] = {{"Half", 0.5}, {"One", 1.0}, {"Three", 3.0}, {"Zero", 0.0}, {"Negative", -0.25}};
// GoogleTest finds this overload through the type's namespace and prints the case by name instead
// of dumping its bytes.
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

class MixtureAmount : public ::testing::TestWithParam<AmountCase> {};

// One molecule of amount a is the single system's spectrum times a, point by point.
TEST_P(MixtureAmount, OneMoleculeIsTheSystemScaled) {
    const double a = GetParam().amount;
    const Mixture mixture = parse_mixture(mixture_text(molecule("propyl", a, kPropyl)));
    quorvex::List<double> sum, single;
    mixture_spectrum(sum, mixture);
    block_spectrum(single, molecule_system(mixture, 0));
    // The loops below index both lists by one counter, so a difference in size has to end the test
    // here.
    ASSERT_EQ(sum.size(), single.size());
    double peak = 0.0;
    // The peak is taken from the unscaled spectrum, so the tolerance stays above zero for the
    // amount 0, where every expected point is 0.
    for (std::size_t k = 0; k < single.size(); ++k) peak = std::max(peak, std::abs(single[k]));
    for (std::size_t k = 0; k < single.size(); ++k)
        ASSERT_NEAR(sum[k], a * single[k], kRounding * peak) << "point " << k;
}

// Six protons of propyl: heights add up to 6/2 times the amount.
TEST_P(MixtureAmount, HeightsAreHalfTheProtonsTimesTheAmount) {
    const double a = GetParam().amount;
    const Mixture mixture = parse_mixture(mixture_text(molecule("propyl", a, kPropyl)));
    // The tolerance is absolute, 3e-6 for every amount, so the expected sum may be 0 or negative:
    // amount 3 expects 9, amount -0.25 expects -0.75.
    EXPECT_NEAR(height_sum(mixture_lines(mixture).lines), 3.0 * a, kThresholdLoss * 3.0);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Amounts, MixtureAmount, ::testing::ValuesIn(kAmounts),
                         [](const auto& c) { return std::string(c.param.name); });

// A methyl counts three protons: three times a CH of the same amount.
TEST(MixtureSum, GroupCountsItsProtons) {
    const Mixture mixture = parse_mixture(
        mixture_text(molecule("methyl", 1.0, R"("spins": [{"label": "M", "shift": 1.0, "count": 3}])") + ", " +
                     molecule("methine", 1.0, R"("spins": [{"label": "H", "shift": 2.0}])")));
    const MixtureLines lines = mixture_lines(mixture);
    double methyl = 0.0, methine = 0.0;
    // At 400 MHz the methyl at 1 ppm lies at 400 Hz and the methine at 2 ppm at 800 Hz, so 600 Hz
    // parts their lines.
    for (const BlockLine& line : lines.lines) (line.frequency < 600.0 ? methyl : methine) += line.intensity;
    EXPECT_NEAR(methyl, 1.5, kRounding);
    EXPECT_NEAR(methine, 0.5, kRounding);
    ASSERT_EQ(lines.groups.size(), 2u);
    // Groups follow the order of the molecules and are labelled molecule:spin. The colon is the
    // separator, which is why ColonInLabel below is refused.
    EXPECT_EQ(lines.groups[0].label, "methyl:M");
    EXPECT_EQ(lines.groups[1].label, "methine:H");
}

// Molecules do not couple: the sum is the sum of each simulated alone, even
// where their lines overlap and their spins share labels.
TEST(MixtureSum, MoleculesAddWithoutCoupling) {
    // Both molecules use the same spins, so their lines fall on the same frequencies and any
    // mix-up by spin label would show.
    const Mixture both =
        parse_mixture(mixture_text(molecule("ab", 2.0, kAB) + ", " + molecule("other", 0.5, kAB)));
    quorvex::List<double> sum, first, second;
    mixture_spectrum(sum, both);
    // molecule_system leaves the amount out, so the factors 2.0 and 0.5 are applied in the
    // comparison.
    block_spectrum(first, molecule_system(both, 0));
    block_spectrum(second, molecule_system(both, 1));
    for (std::size_t k = 0; k < sum.size(); ++k)
        ASSERT_NEAR(sum[k], 2.0 * first[k] + 0.5 * second[k], 1e-12 * (1.0 + std::abs(sum[k])));
}

// A molecule's own width reaches every line of it, and only its lines.
TEST(MixtureSum, OwnLineWidthShapesItsLines) {
    // Only the first molecule states a width; the second has to fall back on the one in the file's
    // settings.
    const Mixture mixture = parse_mixture(mixture_text(R"({"label": "wide", "lineWidth": 4.5, )" +
                                                       std::string(kAB) + "}, " + molecule("narrow", 1, kAB)));
    const MixtureLines lines = mixture_lines(mixture);
    ASSERT_EQ(lines.shaped.size(), 2u);
    EXPECT_EQ(lines.shaped[0].shape.lineWidth, 4.5);
    EXPECT_EQ(lines.shaped[1].shape.lineWidth, mixture.settings.lineWidth);
}

// A molecule twice as wide keeps its area: half the height at its lines'
// centre, the same integral.
TEST(MixtureSum, OwnWidthKeepsTheArea) {
    const char* singlet = R"("spins": [{"label": "S", "shift": 3.0}])";
    const Mixture narrow = parse_mixture(mixture_text(molecule("s", 1, singlet)));
    // This molecule states neither amount nor does its partner state a width: the expected factor
    // of one half needs a default amount of 1 and a default width of 1 Hz.
    const Mixture wide = parse_mixture(mixture_text(R"({"label": "s", "lineWidth": 2.0, )" + std::string(singlet) + "}"));
    const MixtureLines a = mixture_lines(narrow), b = mixture_lines(wide);
    ASSERT_EQ(a.lines.size(), 1u);
    ASSERT_EQ(b.lines.size(), 1u);
    EXPECT_NEAR(b.lines[0].intensity, a.lines[0].intensity / 2.0, kRounding);
    // The second argument is the Gaussian share. At 0 the line is a Lorentzian of height 1, whose
    // area is π·w/2, so a width of 2 gives π.
    EXPECT_NEAR(line_area(2.0, 0.0), 3.141592653589793, kRounding);
    // A Gaussian of FWHM w has area w·√(π/ln 2)/2.
    EXPECT_NEAR(line_area(1.0, 1.0), 1.0644670194312262, 1e-12);
}

// A file without molecules is one molecule of amount 1: the same lines as its system.
TEST(MixtureFile, PlainFileIsOneMoleculeUnchanged) {
    const std::string text = std::string("{") + kPropyl + "}";
    const Mixture mixture = parse_mixture(text);
    ASSERT_TRUE(mixture.plain);
    ASSERT_EQ(mixture.molecules.size(), 1u);
    EXPECT_EQ(mixture.molecules[0].amount, 1.0);
    // The comparisons below are exact and in order: taking a plain file through the mixture path
    // may neither reorder the lines nor change a bit of them.
    const std::vector<BlockLine> expected = block_lines(parse_spin_system(text));
    const std::vector<BlockLine> actual = mixture_lines(mixture).lines;
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        EXPECT_EQ(actual[k].frequency, expected[k].frequency);
        EXPECT_EQ(actual[k].intensity, expected[k].intensity);
    }
    // A plain mixture is written back in the plain form, without a list of molecules.
    EXPECT_EQ(mixture_json(mixture), spin_system_json(parse_spin_system(text)));
}

TEST(MixtureFile, WriterRoundTrip) {
    Mixture mixture = parse_mixture(mixture_text(molecule("ab", 0.36, kAB) + ", " +
                                                 R"({"label": "propyl", "gaussianShare": 0.25, )" + kPropyl + "}"));
    // Set in memory rather than in the text, so the value read back can only have come through the
    // writer.
    mixture.molecules[0].amountError = 0.012;
    const std::string text = mixture_json(mixture);
    const Mixture back = parse_mixture(text);
    ASSERT_EQ(back.molecules.size(), 2u);
    EXPECT_EQ(back.molecules[0].label, "ab");
    // Exact equality requires the writer to print enough digits to restore the same double.
    EXPECT_EQ(back.molecules[0].amount, 0.36);
    EXPECT_EQ(back.molecules[0].amountError, 0.012);
    EXPECT_EQ(back.molecules[1].gaussianShare, 0.25);
    EXPECT_EQ(back.molecules[1].groups.size(), 3u);
    EXPECT_EQ(back.molecules[1].couplings.size(), 2u);
    EXPECT_EQ(back.settings.frequency, 400.0);
    // Writing what was read must give the same text again, which also covers written fields not
    // compared one by one above.
    EXPECT_EQ(mixture_json(back), text);
}

// The message is a part that the error text must contain, not the whole text, so a case may give
// only the place, as NegativeAmountError does.
struct RefusedCase {
    const char* name;
    std::string json;
    std::string message;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The expected prefixes follow a rule: a fault inside a labelled molecule gives index and label, a
// fault of the label itself gives the index alone, and a fault of the file as a whole gives no
// molecule. For a duplicate the second holder is named, here index 1.
const RefusedCase kRefused[] = {
    {"ShiftOutOfRange",
     mixture_text(molecule("alpha", 1, kAB) + ", " + molecule("beta", 1, R"("spins": [{"shift": 20000}])")),
     "molecules[1] \"beta\": spins[0].shift: 20000 ppm is out of range"},
    {"UnknownCouplingLabel",
     mixture_text(molecule("alanine", 1, R"("spins": [{"label": "A", "shift": 1}],
        "couplings": [{"between": ["A", "Q"], "J": 1}])")),
     "molecules[0] \"alanine\": couplings[0].between: unknown label \"Q\""},
    {"UnknownMoleculeField", mixture_text(R"({"label": "x", "amonut": 2, )" + std::string(kAB) + "}"),
     "molecules[0] \"x\": unknown field \"amonut\""},
    {"AmountNotANumber", mixture_text(R"({"label": "x", "amount": "1", )" + std::string(kAB) + "}"),
     "molecules[0] \"x\": amount: must be a number"},
    {"OwnWidthOutOfRange", mixture_text(R"({"label": "x", "lineWidth": 0, )" + std::string(kAB) + "}"),
     "molecules[0] \"x\": lineWidth: 0 Hz is out of range"},
    {"NegativeAmountError", mixture_text(R"({"label": "x", "amountError": -1, )" + std::string(kAB) + "}"),
     "molecules[0] \"x\": amountError"},
    {"NoSpins", mixture_text(R"({"label": "x"})"), "molecules[0] \"x\": missing field \"spins\""},
    {"NoLabel", mixture_text(std::string("{") + kAB + "}"), "molecules[0]: missing field \"label\""},
    {"DuplicateLabel", mixture_text(molecule("x", 1, kAB) + ", " + molecule("x", 1, kAB)),
     "molecules[1]: duplicate label \"x\""},
    {"ColonInLabel", mixture_text(molecule("a:b", 1, kAB)), "molecules[0].label: \"a:b\" must not hold ':'"},
    {"EmptyLabel", mixture_text(molecule("", 1, kAB)), "molecules[0].label: must not be empty"},
    {"NoMolecules", mixture_text(""), "molecules: 0 molecules given"},
    {"SpinsBesideMolecules", R"({"spins": [{"shift": 1}], "molecules": []})", "unknown field \"spins\""},
    {"MoleculesNotArray", R"({"molecules": {}})", "molecules: must be an array"},
};

class MixtureRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MixtureRefused, NamesTheMoleculeAndThePlace) {
    // Stays in place if nothing is thrown, so the search below fails and prints that the file was
    // accepted. An exception of another type is not caught and fails the test too.
    std::string message = "(accepted)";
    try {
        parse_mixture(GetParam().json);
    } catch (const SpinSystemFileError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Files, MixtureRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& c) { return std::string(c.param.name); });

// A molecule the exact path cannot take, asked to be exact, is named.
TEST(MixtureSimulation, LimitErrorNamesTheMolecule) {
    // Eighteen uncoupled spins have 2^18 = 262144 states, too many for the exact path. The shifts
    // run from 1.0 to 2.7 ppm.
    std::string spins = R"("spins": [)";
    for (int k = 0; k < 18; ++k) spins += (k ? ", " : "") + std::string(R"({"shift": )") + std::to_string(1 + 0.1 * k) + "}";
    spins += "]";
    // The small molecule comes first and can be simulated, so the error has to name the one that
    // failed and not merely the first.
    const Mixture mixture =
        parse_mixture(mixture_text(molecule("small", 1, kAB) + ", " + molecule("big", 1, spins.c_str())));
    MoleculeOptions exact;
    // Exact rules out the weakly coupled clusters that could otherwise take over for a molecule of
    // this size.
    exact.method = MoleculeMethod::Exact;
    try {
        mixture_lines(mixture, exact);
        FAIL() << "accepted";
    } catch (const SimulationLimitError& e) {
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the molecule's name.
        EXPECT_EQ(std::string(e.what()).rfind("molecule \"big\": ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace tessaly
