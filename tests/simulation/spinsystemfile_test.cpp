// The spin-system file: every way a file can be refused, with the message a
// user reads, what an accepted file turns into, the writer's round trip, and
// the file's size limit.
#include "simulation/spinsystemfile.h"
#include "simulation/spinsystemrules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>

using tessaly::parse_spin_system;
using tessaly::SpinGroup;
using tessaly::SpinSystem;
using tessaly::SpinSystemFileError;

namespace {

// The member without its enclosing braces, so that with_two_spins can add further members beside
// it. The labels A and B are the ones the coupling cases refer to.
const char* const kTwoSpins = R"("spins": [{"label": "A", "shift": 1}, {"label": "B", "shift": 2}])";

// `rest` must be empty or begin with a comma, as it is pasted straight after the spins array. With
// `, "pointsK": 0` the result is `{"spins": [...], "pointsK": 0}`.
std::string with_two_spins(const char* rest) {
    return std::string("{") + kTwoSpins + rest + "}";
}

// Turns the outcome of a parse into text, so that a case can compare the whole message in one
// step. Only SpinSystemFileError is caught: an exception of another type leaves the function and
// fails the test that called it.
std::string refusal(const std::string& json) {
    try {
        parse_spin_system(json);
    } catch (const SpinSystemFileError& e) {
        return e.what();
    }
    // No expected message reads like this, so a file that is wrongly accepted shows up in the
    // failure output as such, not as an empty string.
    return "(accepted)";
}

// {"spins": [...]} of `n` entries, each `spin`.
std::string spins(int n, const char* spin = R"({"shift": 1})") {
    std::string json = R"({"spins": [)";
    // The comma goes before each entry but the first, as a trailing comma would be malformed JSON.
    // The entries are identical, so `spin` must not hold a label when n is above 1: the second one
    // would be refused as a duplicate. Left out, the labels come from the position.
    for (int i = 0; i < n; ++i) json += std::string(i ? "," : "") + spin;
    return json + "]}";
}

// The "fit" member of a fitted file, after a comma, with `from` replaced by `to`.
std::string fitted_record(const std::string& from, const std::string& to) {
    // Starts with a comma so that it can be handed to with_two_spins as it stands. Unchanged, the
    // record breaks no rule, so the replacement alone decides which message a case gets.
    std::string record = R"(, "fit": {"regions": [[7.4, 7.1]], "loss": "cauchy", "lineWidth": 1, )"
                         R"("gaussianShare": 0.25, "residualPercent": 1.5, "converged": false, )"
                         R"("reasons": ["the width sits at a bound"], "date": "2026-12-15T13:40:05Z"})";
    // Replaces the first occurrence only, so `from` has to be long enough to hit the intended
    // member. It must occur in the record: otherwise find gives npos and replace throws
    // std::out_of_range, here while kRefused is still being initialised, before a test runs. An
    // empty `to` removes a member, as the case without a date does.
    record.replace(record.find(from), from.size(), to);
    return record;
}

// One refused file. `name` becomes part of the GoogleTest test name, so it may hold only letters,
// digits and underscores and must not occur twice in the table. `message` is the complete text of
// the exception, not a part of it.
struct RefusedCase {
    const char* name;
    std::string json;
    std::string message;
};

// Each file breaks the one rule its case is about, since a refusal carries a single message. Lines
// and columns count from 1: in `{"frequency": NaN` the N is character 15. The limit on states is a
// sum of logarithms: five groups of 13 protons make 65 spins 1/2, and 16 + 16 + 9 = 41 deuterons
// with three states each make 41 × log2(3) = 64.98, both just above 64.
const RefusedCase kRefused[] = {
    // The syntax, with the position of the offending character.
    {"MalformedNamesLineAndColumn", "{\n  \"spins\": [\n    {\"shift\": 1.0,}\n  ]\n}",
     "malformed JSON at line 3, column 19: expected a key in double quotes, found '}'"},
    {"NotANumber", R"({"frequency": NaN, "spins": [{"shift": 1}]})",
     "malformed JSON at line 1, column 15: NaN and Infinity are not numbers in JSON"},
    {"Overflow", R"({"frequency": 1e999, "spins": [{"shift": 1}]})",
     "malformed JSON at line 1, column 15: the number \"1e999\" is beyond the range of a double"},
    {"KeyTwice", R"({"spins": [{"shift": 1}], "spins": []})",
     "malformed JSON at line 1, column 27: duplicate key \"spins\" (first at line 1, column 2)"},
    {"TopLevelArray", "[1, 2]", "the top level must be a JSON object"},
    // The fields and values the window knows.
    {"UnknownField", with_two_spins(R"(, "frequence": 400)"), "unknown field \"frequence\""},
    {"NoSpins", "{}", "missing field \"spins\""},
    {"SpinsNotArray", R"({"spins": {}})", "spins: must be an array"},
    {"EmptySpins", R"({"spins": []})", "spins: 0 spins given; from 1 to 64 are possible"},
    {"SixtyFiveSpins", spins(65), "spins: 65 spins given; from 1 to 64 are possible"},
    {"SpinNotObject", R"({"spins": [1]})", "spins[0]: must be an object"},
    {"UnknownSpinField", R"({"spins": [{"shift": 1, "shfit": 2}]})", "spins[0]: unknown field \"shfit\""},
    {"SpinWithoutShift", R"({"spins": [{"label": "A"}]})", "spins[0]: missing field \"shift\""},
    {"ShiftAsText", R"({"spins": [{"shift": "1.0"}]})", "spins[0].shift: must be a number"},
    {"LabelNotText", R"({"spins": [{"label": 5, "shift": 1}]})", "spins[0].label: must be a string"},
    {"BlankLabel", R"({"spins": [{"label": " \t\u00a0", "shift": 1}]})", "spins[0].label: must not be empty"},
    {"DuplicateLabel", R"({"spins": [{"label": "A", "shift": 1}, {"label": "A", "shift": 2}]})",
     "spins[1]: duplicate label \"A\""},
    {"DuplicateOnceTrimmed", R"({"spins": [{"label": "A", "shift": 1}, {"label": " A\n", "shift": 2}]})",
     "spins[1]: duplicate label \"A\""},
    {"LabelTakesADefaultLetter", R"({"spins": [{"shift": 1}, {"label": "A", "shift": 2}]})",
     "spins[1]: duplicate label \"A\""},
    {"CouplingsNotArray", with_two_spins(R"(, "couplings": 10)"), "couplings: must be an array"},
    {"CouplingNotObject", with_two_spins(R"(, "couplings": [["A", "B", 7]])"),
     "couplings[0]: must be an object"},
    {"UnknownCouplingField", with_two_spins(R"(, "couplings": [{"between": ["A", "B"], "j": 7}])"),
     "couplings[0]: unknown field \"j\""},
    {"UnknownLabel", with_two_spins(R"(, "couplings": [{"between": ["A", "C"], "J": 7}])"),
     "couplings[0].between: unknown label \"C\""},
    {"SelfCoupling", with_two_spins(R"(, "couplings": [{"between": ["B", "B"], "J": 7}])"),
     "couplings[0].between: couples spin \"B\" with itself"},
    {"OneLabel", with_two_spins(R"(, "couplings": [{"between": ["A"], "J": 7}])"),
     "couplings[0].between: must name two spins by label"},
    {"IndexForLabel", with_two_spins(R"(, "couplings": [{"between": ["A", 1], "J": 7}])"),
     "couplings[0].between: must name two spins by label"},
    {"CouplingWithoutJ", with_two_spins(R"(, "couplings": [{"between": ["A", "B"]}])"),
     "couplings[0]: missing field \"J\""},
    {"CouplingTooLarge", with_two_spins(R"(, "couplings": [{"between": ["A", "B"], "J": -1000.5}])"),
     "couplings[0].J: -1000.5 Hz is out of range (at most 1000 Hz either way)"},
    {"PairCoupledTwice",
     with_two_spins(R"(, "couplings": [{"between": ["A", "B"], "J": 7}, {"between": ["B", "A"], "J": 7}])"),
     "couplings[1]: \"A\" and \"B\" are coupled twice"},
    {"FrequencyAsText", with_two_spins(R"(, "frequency": "500")"), "frequency: must be a number"},
    {"FrequencyTooLow", with_two_spins(R"(, "frequency": 0.5)"),
     "frequency: 0.5 MHz is out of range (from 1 to 10000 MHz)"},
    {"FrequencyTooHigh", with_two_spins(R"(, "frequency": 10000.5)"),
     "frequency: 10000.5 MHz is out of range (from 1 to 10000 MHz)"},
    {"LineWidthZero", with_two_spins(R"(, "lineWidth": 0)"),
     "lineWidth: 0 Hz is out of range (above 0 and at most 99.99 Hz)"},
    {"LineWidthTooLarge", with_two_spins(R"(, "lineWidth": 100)"),
     "lineWidth: 100 Hz is out of range (above 0 and at most 99.99 Hz)"},
    {"PointsNotWhole", with_two_spins(R"(, "pointsK": 1.5)"), "pointsK: must be a whole number"},
    {"PointsZero", with_two_spins(R"(, "pointsK": 0)"),
     "pointsK: 0 K points is out of range (from 1 to 512 K points)"},
    {"PointsTooMany", with_two_spins(R"(, "pointsK": 513)"),
     "pointsK: 513 K points is out of range (from 1 to 512 K points)"},
    {"PointsFarTooMany", with_two_spins(R"(, "pointsK": 1e300)"),
     "pointsK: 1e+300 K points is out of range (from 1 to 512 K points)"},
    {"WidthTooSmall", with_two_spins(R"(, "widthPpm": 0.99)"),
     "widthPpm: 0.99 ppm is out of range (from 1 to 99.99 ppm)"},
    {"WidthTooLarge", with_two_spins(R"(, "widthPpm": 100)"),
     "widthPpm: 100 ppm is out of range (from 1 to 99.99 ppm)"},
    // Groups, other nuclei and the size of the system.
    {"ShiftTooLarge", R"({"spins": [{"shift": 10000.5}]})",
     "spins[0].shift: 10000.5 ppm is out of range (from -10000 to 10000 ppm)"},
    {"ShiftTooSmall", R"({"spins": [{"shift": -1e306}]})",
     "spins[0].shift: -1e+306 ppm is out of range (from -10000 to 10000 ppm)"},
    {"CountAsText", R"({"spins": [{"shift": 1, "count": "3"}]})", "spins[0].count: must be a number"},
    {"CountNotWhole", R"({"spins": [{"shift": 1, "count": 2.5}]})", "spins[0].count: must be a whole number"},
    {"CountZero", R"({"spins": [{"shift": 1, "count": 0}]})",
     "spins[0].count: 0 is out of range (from 1 to 16)"},
    {"CountTooLarge", R"({"spins": [{"shift": 1, "count": 17}]})",
     "spins[0].count: 17 is out of range (from 1 to 16)"},
    {"SixtyFiveProtonsInGroups", spins(5, R"({"shift": 1, "count": 13})"),
     "spins: the system has as many states as 65 spins 1/2 (log2 of the product of (2I+1)^count over the "
     "spins); at most 64 are possible"},
    {"FortyOneDeuterons",
     R"({"spins": [{"nucleus": "2H", "shift": 1, "count": 16}, {"nucleus": "2H", "shift": 2, "count": 16},
                   {"nucleus": "2H", "shift": 3, "count": 9}]})",
     "spins: the system has as many states as 64.98346253 spins 1/2 (log2 of the product of (2I+1)^count "
     "over "
     "the spins); at most 64 are possible"},
    {"NucleusNotText", R"({"spins": [{"shift": 1, "nucleus": 19}]})", "spins[0].nucleus: must be a string"},
    {"UnknownNucleus", R"({"spins": [{"shift": 1, "nucleus": "19f"}]})",
     "spins[0].nucleus: unknown nucleus \"19f\""},
    {"NucleusWithNul", R"({"spins": [{"shift": 1, "nucleus": "1H\u0000x"}]})",
     "spins[0].nucleus: unknown nucleus \"1H\\x00x\""},
    {"ObserveNotText", with_two_spins(R"(, "observe": 1)"), "observe: must be a string"},
    {"ObserveUnknown", with_two_spins(R"(, "observe": "proton")"), "observe: unknown nucleus \"proton\""},
    {"ObserveSpinOne", with_two_spins(R"(, "observe": "2H")"),
     "observe: \"2H\" has spin 1; the observed nucleus must have spin 1/2"},
    {"ObserveSpinThreeHalves", with_two_spins(R"(, "observe": "11B")"),
     "observe: \"11B\" has spin 3/2; the observed nucleus must have spin 1/2"},
    {"ObserveCarbon", with_two_spins(R"(, "observe": "13C")"),
     "observe: only 1H spectra can be simulated; observe \"13C\" is not possible"},
    {"GroupWithItself",
     R"({"spins": [{"label": "CH3", "shift": 0.9, "count": 3}], "couplings": [{"between": ["CH3", "CH3"], "J": 7}]})",
     "couplings[0].between: couples group \"CH3\" with itself: the couplings inside a group of equivalent "
     "spins "
     "do not show in its spectrum"},
    // User text is shown escaped.
    {"EscapeInUnknownField", R"({"spins": [{"shift": 1}], "\u001b[2J": 1})", "unknown field \"\\x1b[2J\""},
    {"EscapeInUnknownLabel",
     with_two_spins(R"(, "couplings": [{"between": ["A", "B\n\u001b]0;x\u0007"], "J": 7}])"),
     "couplings[0].between: unknown label \"B\\n\\x1b]0;x\\x07\""},
    {"GaussianShareAboveOne", with_two_spins(R"(, "gaussianShare": 1.2)"),
     "gaussianShare: 1.2 is out of range (from 0 to 1)"},
    {"GaussianShareAsText", with_two_spins(R"(, "gaussianShare": "0.5")"), "gaussianShare: must be a number"},
    // A spin's own line shape keeps the system's ranges.
    {"OwnLineWidthZero", R"({"spins": [{"shift": 1}, {"shift": 2, "lineWidth": 0}]})",
     "spins[1].lineWidth: 0 Hz is out of range (above 0 and at most 99.99 Hz)"},
    {"OwnLineWidthTooLarge", R"({"spins": [{"shift": 1, "lineWidth": 100}]})",
     "spins[0].lineWidth: 100 Hz is out of range (above 0 and at most 99.99 Hz)"},
    {"OwnLineWidthAsText", R"({"spins": [{"shift": 1, "lineWidth": "2"}]})",
     "spins[0].lineWidth: must be a number"},
    {"OwnGaussianShareNegative", R"({"spins": [{"shift": 1, "gaussianShare": -0.1}]})",
     "spins[0].gaussianShare: -0.1 is out of range (from 0 to 1)"},
    {"OwnGaussianShareAsText", R"({"spins": [{"shift": 1, "gaussianShare": null}]})",
     "spins[0].gaussianShare: must be a number"},
    // What a fit adds.
    {"ShiftErrorAsText", R"({"spins": [{"shift": 1, "shiftError": "0.1"}]})",
     "spins[0].shiftError: must be a number"},
    {"NegativeShiftError", R"({"spins": [{"shift": 1, "shiftError": -0.001}]})",
     "spins[0].shiftError: must not be negative"},
    {"NegativeJError", with_two_spins(R"(, "couplings": [{"between": ["A", "B"], "J": 7, "JError": -1}])"),
     "couplings[0].JError: must not be negative"},
    {"FitNotObject", with_two_spins(R"(, "fit": [])"), "fit: must be an object"},
    {"FitUnknownField", with_two_spins(fitted_record(R"("lineWidth": 1)", R"("linewidth": 1)").c_str()),
     "fit: unknown field \"linewidth\""},
    {"FitWithoutDate", with_two_spins(fitted_record(R"(, "date": "2026-12-15T13:40:05Z")", "").c_str()),
     "fit: missing field \"date\""},
    {"RegionOfOneNumber", with_two_spins(fitted_record("[[7.4, 7.1]]", "[[7.4, 7.1], [2]]").c_str()),
     "fit.regions[1]: must be two numbers in ppm"},
    {"UnknownLoss", with_two_spins(fitted_record(R"("cauchy")", R"("tukey")").c_str()),
     "fit.loss: must be \"leastSquares\", \"cauchy\" or \"huber\""},
    {"WidthAsText", with_two_spins(fitted_record(R"("lineWidth": 1)", R"("lineWidth": "1")").c_str()),
     "fit.lineWidth: must be a number"},
    {"NegativeResidual", with_two_spins(fitted_record("1.5", "-1.5").c_str()),
     "fit.residualPercent: must not be negative"},
    {"ShareAboveOne",
     with_two_spins(fitted_record(R"("gaussianShare": 0.25)", R"("gaussianShare": 1.5)").c_str()),
     "fit.gaussianShare: 1.5 is out of range (from 0 to 1)"},
    {"ConvergedAsText", with_two_spins(fitted_record("false", R"("no")").c_str()),
     "fit.converged: must be true or false"},
    {"ReasonNotText", with_two_spins(fitted_record(R"(["the width sits at a bound"])", "[3]").c_str()),
     "fit.reasons[0]: must be a string"},
    {"DateInLocalTime",
     with_two_spins(fitted_record("2026-12-15T13:40:05Z", "2026-12-15T14:40:05+01:00").c_str()),
     "fit.date: must be a date and time in UTC as 2026-12-15T13:40:05Z"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds nothing of its own; it only ties the parameter type to the suite name that TEST_P and
// INSTANTIATE_TEST_SUITE_P share.
class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithAMessageThatNamesThePlace) {
    const RefusedCase& c = GetParam();
    // Compares the whole text, so a change to the wording, the quoting or the path of a field in
    // the parser needs the same change in the table.
    EXPECT_EQ(refusal(c.json), c.message);
}

// The last argument names each test after its case instead of its index, so an entry can be added
// anywhere in the table without renaming the others, and a single case can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(SpinSystemFile, Refused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& test) { return test.param.name; });

}  // namespace

// Pins the defaults a file gets when it leaves the settings, labels, counts and nuclei out.
// Changing one of them changes what existing short files mean.
TEST(SpinSystemFile, OnlySpinsAreRequired) {
    const SpinSystem system = parse_spin_system(R"({"spins": [{"shift": 2}, {"shift": 3}]})");
    EXPECT_EQ(system.settings.frequency, 500.0);
    EXPECT_EQ(system.settings.lineWidth, 1.0);
    EXPECT_EQ(system.settings.pointsK, 64);
    EXPECT_EQ(system.settings.widthPpm, 12.0);
    EXPECT_EQ(system.observe, "1H");
    // ASSERT rather than EXPECT: the lines below index the groups, which must not happen when the
    // count is wrong.
    ASSERT_EQ(system.groups.size(), 2u);
    for (const SpinGroup& group : system.groups) {
        EXPECT_EQ(group.count, 1);
        EXPECT_EQ(group.nucleus, "1H");
    }
    EXPECT_EQ(system.groups[0].label, "A");
    EXPECT_EQ(system.groups[1].label, "B");
    EXPECT_TRUE(system.couplings.empty());

    // The settings are in the file's units and the acquisition in points and Hz: 64 K points are
    // 64 × 1024 = 65536, and 12 ppm at 500 MHz are 12 × 500 = 6000 Hz. These values are exact in a
    // double, so plain equality holds.
    const tessaly::Acquisition acq = tessaly::acquisition_of(system.settings);
    EXPECT_EQ(acq.np, 65536);
    EXPECT_EQ(acq.frequency, 500.0);
    EXPECT_EQ(acq.swHz, 6000.0);
    EXPECT_EQ(acq.lineWidth, 1.0);
}

// The settings sit at their upper limits and two couplings at -1000 and 1000 Hz, which also shows
// that these bounds belong to the accepted range.
TEST(SpinSystemFile, CouplingsLandInTheLowerTriangleWhicheverOrderTheyNameTheSpins) {
    const SpinSystem system = parse_spin_system(R"({"frequency": 10000, "lineWidth": 99.99, "pointsK": 512,
        "widthPpm": 99.99,
        "spins": [{"label": "X", "shift": -5.5}, {"label": "Y", "shift": 250}, {"label": "Z", "shift": 0}],
        "couplings": [{"between": ["X", "Z"], "J": -1000}, {"between": ["Z", "Y"], "J": 1000},
                      {"between": ["Y", "X"], "J": 0.25}]})");
    EXPECT_EQ(tessaly::acquisition_of(system.settings).np, 512 * 1024);
    const quorvex::Matrix<double> p = tessaly::window_parameters(system);
    ASSERT_EQ(p.rows(), 3u);
    ASSERT_EQ(p.cols(), 4u);
    // Column 0 is the shift, and column k + 1 of row i the coupling to spin k, for k below i. X, Y
    // and Z are spins 0, 1 and 2, so X–Z lands at (2, 1), Z–Y at (2, 2) and Y–X at (1, 1),
    // whichever spin is named first. The cells above the triangle stay 0.
    const double expected[3][4] = {{-5.5, 0, 0, 0}, {250, 0.25, 0, 0}, {0, -1000, 1000, 0}};
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(p(i, k), expected[i][k]) << "(" << i << ", " << k << ")";
}

// The counterpart of the upper limits: 1 MHz, 1 K points and 1 ppm are themselves allowed, while
// the line width has to lie above 0 and is merely small here. Seven spins are also the most that
// fits_window_path lets through.
TEST(SpinSystemFile, LowestSettingsAndSevenSpinsAreAccepted) {
    const SpinSystem system = parse_spin_system(R"({"frequency": 1, "lineWidth": 0.001, "pointsK": 1,
        "widthPpm": 1, "spins": [{"shift": 1}, {"shift": 2}, {"shift": 3}, {"shift": 4}, {"shift": 5},
                                 {"shift": 6}, {"shift": 7}]})");
    ASSERT_EQ(system.groups.size(), 7u);
    // Default labels go by position, so index 6 gets the seventh letter.
    EXPECT_EQ(system.groups.back().label, "G");
    EXPECT_EQ(tessaly::acquisition_of(system.settings).np, 1024);
}

TEST(SpinSystemFile, GroupsAndOtherNucleiAreReadAsWritten) {
    const SpinSystem system = parse_spin_system(R"({"observe": "1H", "spins": [
        {"label": " CH3 ", "shift": 0.93, "count": 3}, {"label": "F", "nucleus": "19F", "shift": -110},
        {"label": "OCH2", "shift": 3.6, "count": 2}],
        "couplings": [{"between": ["OCH2", "CH3"], "J": 7.1}, {"between": ["F", "OCH2"], "J": -47.5}]})");
    ASSERT_EQ(system.groups.size(), 3u);
    // The file has " CH3 " with blanks around it. They are trimmed before the label is stored, and
    // the couplings below find the group by the trimmed form.
    EXPECT_EQ(system.groups[0].label, "CH3");
    EXPECT_EQ(system.groups[0].count, 3);
    EXPECT_EQ(system.groups[1].nucleus, "19F");
    EXPECT_EQ(system.groups[1].shift, -110.0);
    EXPECT_EQ(system.groups[2].count, 2);
    // The ends of a coupling are stored as indices into the groups, in the order `between` gives
    // them: OCH2 with CH3 becomes first = 2, second = 0. Sorting into the lower triangle happens
    // only in window_parameters, so code that reads couplings directly must expect either order.
    ASSERT_EQ(system.couplings.size(), 2u);
    // In the order the file names them.
    EXPECT_EQ(system.couplings[0].first, 2);
    EXPECT_EQ(system.couplings[0].second, 0);
    EXPECT_EQ(system.couplings[1].first, 1);
    EXPECT_EQ(system.couplings[1].j, -47.5);
}

TEST(SpinSystemFile, UnnamedSpinsAreNamedAsSpreadsheetColumns) {
    // There is no digit for zero, so the count does not run like ordinary base 26: after Z at 25
    // comes AA at 26. Index 63 is 26 + 1 × 26 + 11, which gives B and L. Two letters end at 26 +
    // 26 × 26 - 1 = 701, and 702 starts with three.
    const std::vector<std::pair<int, const char*>> cases = {{0, "A"},   {25, "Z"},   {26, "AA"},
                                                            {27, "AB"}, {51, "AZ"},  {52, "BA"},
                                                            {63, "BL"}, {701, "ZZ"}, {702, "AAA"}};
    // Calls the rule directly, since a file of at most 64 spins gets no further than index 63.
    for (const auto& [index, label] : cases) EXPECT_EQ(tessaly::rules::default_label(index), label) << index;
}

TEST(SpinSystemFile, TheLimitOfStatesIsReachable) {
    // 64 groups of one spin 1/2 come to exactly 64, and so do four groups of 16 in the check
    // below: the limit itself is allowed, and it counts states rather than groups.
    EXPECT_EQ(parse_spin_system(spins(64)).groups.size(), 64u);
    EXPECT_EQ(parse_spin_system(spins(64)).groups[63].label, "BL");
    EXPECT_EQ(parse_spin_system(spins(4, R"({"shift": 1, "count": 16})")).groups.size(), 4u);
    // 3^40 states, as many as 63.4 spins 1/2.
    EXPECT_EQ(parse_spin_system(R"({"spins": [{"nucleus": "2H", "shift": 1, "count": 16},
                                              {"nucleus": "2H", "shift": 2, "count": 16},
                                              {"nucleus": "2H", "shift": 3, "count": 8}]})")
                  .groups.size(),
              3u);
    // Both ends of the shift range are accepted as well; the refused cases lie just outside the
    // upper end and far below the lower one.
    EXPECT_EQ(parse_spin_system(R"({"spins": [{"shift": 10000}, {"shift": -10000}]})").groups[1].shift,
              -10000.0);
}

// ---------------------------------------------------------------------------
// User text in messages

TEST(SpinSystemFile, AHugeLabelIsCutInTheMessage) {
    // Two spins share this label, so the refusal has to quote it. The message keeps the first 60
    // characters, then an ellipsis and the full length in bytes, so its size does not grow with
    // the input.
    const std::string label(10'000'000, 'A');
    const std::string spin = R"({"label": ")" + label + R"(", "shift": 1})";
    // The text comes to some 20 MB and is still parsed: the 4 MiB limit shows in load_spin_system,
    // while parse_spin_system takes the string as given.
    const std::string message = refusal(R"({"spins": [)" + spin + "," + spin + "]}");
    EXPECT_EQ(message,
              "spins[1]: duplicate label \"" + std::string(60, 'A') + "\u2026\" (cut, 10000000 bytes)");
}

// A label reaches plots and terminals unquoted, so a character that would act
// there (an escape sequence, a direction override) is refused, and shown escaped.
TEST(SpinSystemFile, LabelsWithControlCharactersAreRefused) {
    const struct {
        const char* json_label;
        const char* shown;
    } cases[] = {
        {R"(A\u001b[31mB)", R"("A\x1b[31mB")"},  // C0: an escape sequence
        {R"(A\nB)", R"("A\nB")"},                // a line break
        {R"(A\u007fB)", R"("A\x7fB")"},          // DEL
        {R"(A\u009bB)", R"("A\u009bB")"},        // C1: the one-byte CSI
        {R"(\u202eCH3)", R"("\u202eCH3")"},      // right-to-left override
        {R"(A\u2066B)", R"("A\u2066B")"},        // left-to-right isolate
        {R"(A\u200bB)", R"("A\u200bB")"},        // zero-width space
    };
    // The line break and the other characters inside a label are not helped by trimming, which
    // works at the ends only: " A\n" is read as A elsewhere in this suite, while a break between A
    // and B is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json_label);
        EXPECT_EQ(refusal(std::string(R"({"spins": [{"label": ")") + c.json_label + R"(", "shift": 1}]})"),
                  std::string("spins[0].label: ") + c.shown + " holds a control or invisible character");
    }
    // The same rule holds for a system put together in memory. Without it the writer could produce
    // a file that the parser then refuses.
    SpinSystem built;
    built.groups = {{"A\x1b]0;title\x07", 1.0}};
    EXPECT_THROW(tessaly::spin_system_json(built), SpinSystemFileError);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Compares the bytes because == takes 0.0 and -0.0 for equal, and odd() holds -0.0 both as a shift
// and as a coupling whose sign must survive the round trip.
bool same_double(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every field, doubles bit for bit.
void expect_same(const SpinSystem& expected, const SpinSystem& actual) {
    EXPECT_TRUE(same_double(expected.settings.frequency, actual.settings.frequency));
    EXPECT_TRUE(same_double(expected.settings.lineWidth, actual.settings.lineWidth));
    EXPECT_EQ(expected.settings.pointsK, actual.settings.pointsK);
    EXPECT_TRUE(same_double(expected.settings.widthPpm, actual.settings.widthPpm));
    EXPECT_TRUE(same_double(expected.settings.gaussianShare, actual.settings.gaussianShare));
    EXPECT_EQ(expected.observe, actual.observe);
    // Leaves the function when the sizes differ, before the loop indexes `actual` by the size of
    // `expected`. ASSERT macros return without a value, so this helper has to stay void.
    ASSERT_EQ(expected.groups.size(), actual.groups.size());
    for (std::size_t k = 0; k < expected.groups.size(); ++k) {
        const SpinGroup& e = expected.groups[k];
        const SpinGroup& a = actual.groups[k];
        EXPECT_EQ(e.label, a.label) << "group " << k;
        EXPECT_TRUE(same_double(e.shift, a.shift))
            << "group " << k << ": " << e.shift << " read as " << a.shift;
        EXPECT_EQ(e.count, a.count) << "group " << k;
        EXPECT_EQ(e.nucleus, a.nucleus) << "group " << k;
        // These are optionals, so a group without a width of its own differs from one whose own
        // width equals the system's. The values that a fit adds are covered by
        // AFittedFileWritesBackAsItWasRead.
        EXPECT_EQ(e.lineWidth, a.lineWidth) << "group " << k;
        EXPECT_EQ(e.gaussianShare, a.gaussianShare) << "group " << k;
    }
    ASSERT_EQ(expected.couplings.size(), actual.couplings.size());
    for (std::size_t k = 0; k < expected.couplings.size(); ++k) {
        // The two ends are compared in order: a writer that swapped them would keep the physics
        // but fail here.
        EXPECT_EQ(expected.couplings[k].first, actual.couplings[k].first) << "coupling " << k;
        EXPECT_EQ(expected.couplings[k].second, actual.couplings[k].second) << "coupling " << k;
        EXPECT_TRUE(same_double(expected.couplings[k].j, actual.couplings[k].j)) << "coupling " << k;
    }
}

// The base that NothingIsWrittenThatCouldNotBeReadBack spoils. Its cases rely on the labels, on
// there being three groups and two couplings, and on the first coupling joining spins 0 and 1. The
// second coupling names the higher index first, so the round trip shows that the order is kept.
SpinSystem plain() {
    SpinSystem s;
    s.groups = {{"A", 1.0}, {"B", 1.1}, {"C", 7.26}};
    s.couplings = {{0, 1, 10.0}, {2, 1, 2.5}};
    return s;
}

// TheWrittenLayout spells out this system as text, so values changed here must be changed there
// too. OH leaves out its count, which is then 1.
SpinSystem grouped() {
    SpinSystem s;
    s.settings = {400.13, 0.3, 128, 10.5};
    s.groups = {{"CH3", 0.93, 3}, {"CH2", 3.6, 2}, {"OH", 2.1}};
    s.couplings = {{1, 0, 7.1}};
    return s;
}

// The fields of a group are filled by position, so a nucleus can be given only after a count, even
// when the count is 1. The deuterium group has three spins of spin 1, and the last coupling names
// the higher index first.
SpinSystem heteronuclear() {
    SpinSystem s;
    s.groups = {{"H", 5.2}, {"F", -110.0, 1, "19F"}, {"CD3", 2.0, 3, "2H"}, {"C1", 77.0, 1, "13C"}};
    s.couplings = {{0, 1, -47.5}, {0, 2, 1.1}, {3, 0, 145.0}};
    return s;
}

// Doubles whose shortest decimal form is awkward, and labels that need escapes.
SpinSystem odd() {
    SpinSystem s;
    // The neighbours of two limits: the double next below 10000 and the one next above 1. A writer
    // that rounded to fewer digits would give 10000 and 1, which are still accepted on reading, so
    // only the bitwise comparison notices.
    s.settings = {9999.999999999998, 0.1, 512, 1.0000000000000002};
    // The labels need JSON escapes for quotes and backslashes and hold characters of several
    // bytes. A no-break space is allowed inside a label, though it counts as white space at the
    // ends. The shifts include negative zero and the smallest positive double, 4.94e-324.
    s.groups = {{"α-CH₂ \"x\" \\ y", 1e-300},
                {"slash/and\u00a0space", -0.0},
                {"\u00e9\u00b5x", 9999.999999999998},
                {"z", 4.9406564584124654e-324}};
    s.couplings = {{0, 1, 0.1}, {2, 3, -999.9999999999999}, {1, 3, -0.0}};
    return s;
}

// Groups with line shapes of their own, beside a system share of its own;
// one group has only a width, one only a share, one the system's value as its own.
SpinSystem shaped() {
    SpinSystem s = grouped();
    // Set on the system so that a group's own share of 0 or 1 can be told apart from the one it
    // would otherwise take over.
    s.settings.gaussianShare = 0.125;
    s.groups[0].lineWidth = 2.7000000000000002;
    s.groups[0].gaussianShare = 1.0;
    // Zero is a value, not a missing one. A writer that skipped zeros would hand this group the
    // system's 0.125 on reading.
    s.groups[1].gaussianShare = 0.0;
    // Must be written even though it equals the system's width: left out, it would come back as
    // unset, and the group would follow later changes of the system's width.
    s.groups[2].lineWidth = s.settings.lineWidth;
    return s;
}

}  // namespace

TEST(SpinSystemFile, WhatIsWrittenReadsBackTheSame) {
    // The five systems cover indices in both orders, groups, other nuclei, awkward doubles and
    // line shapes of their own. A new field in the format needs a value in one of them and a line
    // in expect_same, or its loss would go unnoticed.
    for (const SpinSystem& s : {plain(), grouped(), heteronuclear(), odd(), shaped()}) {
        const std::string text = tessaly::spin_system_json(s);
        SCOPED_TRACE(text);
        expect_same(s, parse_spin_system(text));
        // Writing what was read gives the same bytes, so repeated loading and saving does not
        // change a file.
        EXPECT_EQ(tessaly::spin_system_json(parse_spin_system(text)), text);
    }
}

// What a fit adds is read, kept and written back as it was; the simulated
// values are those of the plain file.
TEST(SpinSystemFile, AFittedFileWritesBackAsItWasRead) {
    // Already in the writer's own layout, with its order of members, its indentation and its
    // shortest form of numbers, because the result is compared byte for byte. The same content
    // laid out differently would be read but not reproduced.
    const std::string fitted =
        "{\n"
        "  \"frequency\": 600.1329,\n"
        "  \"lineWidth\": 0.9,\n"
        "  \"gaussianShare\": 0.25,\n"
        "  \"pointsK\": 64,\n"
        "  \"widthPpm\": 12,\n"
        "  \"observe\": \"1H\",\n"
        "  \"spins\": [\n"
        "    {\"label\": \"A\", \"shift\": 7.26, \"shiftError\": 0.00012},\n"
        "    {\"label\": \"CH3\", \"shift\": 0.93, \"count\": 3}\n"
        "  ],\n"
        "  \"couplings\": [\n"
        "    {\"between\": [\"A\", \"CH3\"], \"J\": 1.2, \"JError\": 0}\n"
        "  ],\n"
        "  \"fit\": {\n"
        "    \"regions\": [[7.4, 7.1], [1.1, 0.8]],\n"
        "    \"loss\": \"cauchy\",\n"
        "    \"lineWidth\": 0.9,\n"
        "    \"gaussianShare\": 0.25,\n"
        "    \"residualPercent\": 1.75,\n"
        "    \"converged\": false,\n"
        "    \"reasons\": [\"one\", \"\\\"two\\\"\"],\n"
        "    \"date\": \"2026-12-15T13:40:05Z\"\n"
        "  }\n"
        "}\n";
    const SpinSystem s = parse_spin_system(fitted);
    EXPECT_EQ(tessaly::spin_system_json(s), fitted);
    EXPECT_EQ(s.settings.gaussianShare, 0.25);
    // Stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(s.groups[0].shiftError.has_value());
    EXPECT_EQ(*s.groups[0].shiftError, 0.00012);
    EXPECT_FALSE(s.groups[1].shiftError.has_value());
    // An empty optional is not equal to 0.0, so this also shows that an error of zero is kept as
    // given and not taken for a missing one.
    EXPECT_EQ(s.couplings[0].jError, 0.0);
    ASSERT_TRUE(s.fit.has_value());
    // The bounds stay in the order of the file, here from high to low ppm; they are not sorted on
    // reading.
    const std::vector<std::pair<double, double>> regions{{7.4, 7.1}, {1.1, 0.8}};
    EXPECT_EQ(s.fit->regionsPpm, regions);
    EXPECT_EQ(s.fit->loss, "cauchy");
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's argument at the comma.
    EXPECT_EQ(s.fit->reasons, (std::vector<std::string>{"one", "\"two\""}));
    EXPECT_FALSE(s.fit->converged);

    // Without them it is a plain file again.
    SpinSystem plain = s;
    // An empty optional leaves its member out of the text altogether rather than writing null,
    // which the parser would refuse as not being a number.
    plain.groups[0].shiftError.reset();
    plain.couplings[0].jError.reset();
    plain.fit.reset();
    const std::string text = tessaly::spin_system_json(plain);
    // One search covers both shiftError and JError, as neither label contains the word.
    EXPECT_EQ(text.find("Error"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"fit\""), std::string::npos) << text;
}

TEST(SpinSystemFile, TheWrittenLayout) {
    // Pins the text itself, which the round trip cannot do: a consistent change to the reader and
    // the writer would pass there. Members at their default are left out, such as the count of OH
    // and the nucleus 1H, while the general settings and the observed nucleus are written.
    EXPECT_EQ(tessaly::spin_system_json(grouped()),
              "{\n"
              "  \"frequency\": 400.13,\n"
              "  \"lineWidth\": 0.3,\n"
              "  \"pointsK\": 128,\n"
              "  \"widthPpm\": 10.5,\n"
              "  \"observe\": \"1H\",\n"
              "  \"spins\": [\n"
              "    {\"label\": \"CH3\", \"shift\": 0.93, \"count\": 3},\n"
              "    {\"label\": \"CH2\", \"shift\": 3.6, \"count\": 2},\n"
              "    {\"label\": \"OH\", \"shift\": 2.1}\n"
              "  ],\n"
              "  \"couplings\": [\n"
              "    {\"between\": [\"CH2\", \"CH3\"], \"J\": 7.1}\n"
              "  ]\n"
              "}\n");
    SpinSystem own = grouped();
    own.groups[2].lineWidth = 4.5;
    own.groups[2].gaussianShare = 0.5;
    // OH is the last spin, so its line ends without a comma. The group's own shape follows the
    // shift, the width before the share.
    EXPECT_NE(tessaly::spin_system_json(own).find(
                  "    {\"label\": \"OH\", \"shift\": 2.1, \"lineWidth\": 4.5, \"gaussianShare\": 0.5}\n"),
              std::string::npos);
    SpinSystem lone;
    // The count of 1 is given only to reach the nucleus and does not appear in the text; the
    // nucleus does, since it is not 1H.
    lone.groups = {{"F", -110.0, 1, "19F"}};
    const std::string text = tessaly::spin_system_json(lone);
    EXPECT_NE(text.find("    {\"label\": \"F\", \"shift\": -110, \"nucleus\": \"19F\"}\n"), std::string::npos)
        << text;
    // Without couplings the array is still written, closed on the same line, and followed directly
    // by the end of the object.
    EXPECT_NE(text.find("  \"couplings\": []\n}"), std::string::npos) << text;
}

// The writer checks a system by the rules of the reader and with the same wording, so a mistake
// made in memory surfaces when saving and not when the file is next opened.
TEST(SpinSystemFile, NothingIsWrittenThatCouldNotBeReadBack) {
    struct Case {
        const char* name;
        // A plain function pointer: the lambdas in the table convert to it as long as they capture
        // nothing.
        void (*spoil)(SpinSystem&);
        const char* message;
    };
    // Each entry breaks one rule in a fresh plain(). Indices in the messages count from 0: with
    // three groups, 0 to 2 exist, and a coupling to 3 names nothing. Some of these states cannot
    // come from a file at all, as JSON has no NaN or infinity.
    const Case cases[] = {
        {"NaN shift", [](SpinSystem& s) { s.groups[0].shift = std::nan(""); },
         "spins[0].shift: must be a finite number"},
        {"padded label", [](SpinSystem& s) { s.groups[1].label = "B "; },
         "spins[1].label: must not start or end with white space"},
        {"not UTF-8", [](SpinSystem& s) { s.groups[1].label = "\xff"; },
         "spins[1].label: must be UTF-8 text"},
        {"same label", [](SpinSystem& s) { s.groups[2].label = "A"; }, "spins[2]: duplicate label \"A\""},
        {"no spins",
         [](SpinSystem& s) {
             // The couplings have to go as well: left in place they would name spins that are
             // gone, and a second rule would be broken.
             s.groups.clear();
             s.couplings.clear();
         },
         "spins: 0 spins given; from 1 to 64 are possible"},
        {"coupling to nothing", [](SpinSystem& s) { s.couplings[1].first = 3; },
         "couplings[1].between: names a spin that does not exist"},
        {"coupled twice",
         [](SpinSystem& s) {
             // The same pair as the first coupling, {0, 1}, with its ends swapped. A pair counts
             // as coupled twice whatever the order and the value of J.
             s.couplings[1] = {1, 0, 3.0};
         },
         "couplings[1]: \"A\" and \"B\" are coupled twice"},
        {"other observed", [](SpinSystem& s) { s.observe = "19F"; },
         "observe: only 1H spectra can be simulated; observe \"19F\" is not possible"},
        {"infinite width", [](SpinSystem& s) { s.settings.widthPpm = INFINITY; },
         "widthPpm: must be a finite number"},
        {"undetermined coupling", [](SpinSystem& s) { s.couplings[1].jError = INFINITY; },
         "couplings[1].JError: must be a finite number"},
        {"negative error", [](SpinSystem& s) { s.groups[2].shiftError = -1e-6; },
         "spins[2].shiftError: must not be negative"},
        {"own width of NaN", [](SpinSystem& s) { s.groups[1].lineWidth = std::nan(""); },
         "spins[1].lineWidth: must be a finite number"},
        {"own share above 1", [](SpinSystem& s) { s.groups[0].gaussianShare = 2.0; },
         "spins[0].gaussianShare: 2 is out of range (from 0 to 1)"},
        {"region without end",
         [](SpinSystem& s) {
             // The start of the region is finite and the end is not; one bad bound is enough to
             // refuse the pair.
             s.fit = tessaly::FitRecord{{{1.0, std::nan("")}}, "huber", 1.0, 0.0, 2.0, true, {},
                                        "2026-12-15T13:40:05Z"};
         },
         "fit.regions[0]: must be two numbers in ppm"},
        {"no date",
         [](SpinSystem& s) {
             // Starts from a default record, whose date is not filled in. The loss is set so that
             // the date is the rule that fails.
             s.fit.emplace();
             s.fit->loss = "leastSquares";
         },
         "fit.date: must be a date and time in UTC as 2026-12-15T13:40:05Z"},
    };
    for (const Case& c : cases) {
        // A new system for each case, so that one change does not carry over into the next.
        SpinSystem s = plain();
        c.spoil(s);
        try {
            tessaly::spin_system_json(s);
            // Records the failure without leaving the loop, so the remaining cases still run. The
            // name is needed because all of them share one test.
            ADD_FAILURE() << c.name << ": written";
        } catch (const SpinSystemFileError& e) {
            // STREQ because both sides are char pointers, which EXPECT_EQ would compare by
            // address.
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// The window's path

TEST(SpinSystemFile, WhatTheWindowTakes) {
    // Two questions of different strictness: the path needs single 1H spins, at most seven of
    // them, while the table also needs each value to lie within the range of its editor. A system
    // can therefore pass the first and fail the second, as the negative shift and the negative J
    // do.
    struct Case {
        const char* json;
        bool path;   // fits_window_path
        bool table;  // fits_window
        const char* why;
    };
    // The first case puts shifts and J on the ends 0 and 100, which belong to the range. In the
    // third, the reason names B before A, as the file does.
    const Case cases[] = {
        {R"({"spins": [{"shift": 0}, {"shift": 100}], "couplings": [{"between": ["A", "B"], "J": 100}]})",
         true, true, ""},
        {R"({"spins": [{"shift": -1}]})", true, false,
         "the shift of \"A\", -1 ppm, is outside the range of the window's editors, 0 to 100 ppm"},
        {R"({"spins": [{"shift": 1}, {"shift": 2}], "couplings": [{"between": ["B", "A"], "J": -7}]})", true,
         false,
         "J between \"B\" and \"A\", -7 Hz, is outside the range of the window's editors, 0 to 100 Hz"},
        {R"({"spins": [{"label": "CH3", "shift": 1, "count": 3}]})", false, false,
         "group \"CH3\" has 3 spins"},
        {R"({"spins": [{"label": "F", "shift": 1, "nucleus": "19F"}]})", false, false,
         "spin \"F\" is \"19F\""},
    };
    for (const Case& c : cases) {
        const SpinSystem s = parse_spin_system(c.json);
        // Declared inside the loop so that it starts empty for each case; a system that fits must
        // leave it empty.
        std::string why;
        // Called without a place for the reason, which is optional here; the call further down
        // passes one.
        EXPECT_EQ(tessaly::fits_window_path(s), c.path) << c.json;
        EXPECT_EQ(tessaly::fits_window(s, &why), c.table) << c.json;
        EXPECT_EQ(why, c.why) << c.json;
    }
    std::string why;
    // Eight spins are well within the 64 a file may hold, so the parser accepts them and the
    // window's own limit decides.
    EXPECT_FALSE(tessaly::fits_window_path(parse_spin_system(spins(8)), &why));
    EXPECT_EQ(why, "8 spins; the window takes 1 to 7");
    // window_parameters does not cut a system down to size but throws std::invalid_argument, not
    // the file's error type. Callers should ask fits_window_path first, and a handler for
    // SpinSystemFileError alone does not cover this.
    EXPECT_THROW(tessaly::window_parameters(parse_spin_system(spins(8))), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Gives each test a fresh folder, made in SetUp and removed in TearDown, so the tests share no
// files and can run in any order.
class SpinSystemFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps runs apart that happen at the same time on one machine;
        // GoogleTest builds a new fixture for each test, so the name also differs from test to
        // test.
        dir_ = std::filesystem::temp_directory_path() /
               ("spinsystemfile_test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directory(dir_);
    }
    // Removes the folder with its contents, whatever the test left there, including the FIFO.
    // GoogleTest calls it after a failed ASSERT in the test body too.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const char* name, const std::string& contents) const {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Binary mode keeps the byte count equal
        // to the string's size, which the size limit test depends on.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // Hides the free function of the same name inside the TEST_F bodies. The argument is the path
    // of a file here, not JSON text, and the call goes through load_spin_system.
    std::string refusal(const std::string& path) const {
        try {
            tessaly::load_spin_system(path);
        } catch (const SpinSystemFileError& e) {
            return e.what();
        }
        return "(accepted)";
    }

    std::filesystem::path dir_;
};

}  // namespace

TEST_F(SpinSystemFileOnDisk, MessagesStartWithThePath) {
    const std::string missing = (dir_ / "missing.json").string();
    // The text after the path is the system's own wording for a missing file on POSIX platforms.
    EXPECT_EQ(refusal(missing), missing + ": No such file or directory");
    EXPECT_EQ(refusal(dir_.string()), dir_.string() + ": is a folder, not a file");
    const std::string bad = write("bad.json", R"({"spins": []})");
    // Behind the path stands the very message parse_spin_system gives for the same text, so the
    // table of refused cases holds for files as well.
    EXPECT_EQ(refusal(bad), bad + ": spins: 0 spins given; from 1 to 64 are possible");
}

// A FIFO without a writer, or a device, would block or never end: refused at once, unopened.
TEST_F(SpinSystemFileOnDisk, OnlyRegularFilesAreRead) {
    const std::string fifo = (dir_ / "fifo.json").string();
    // ASSERT, because without the FIFO the next check would only report a missing file. The mode
    // gives the owner read and write access, so the refusal is about the kind of file and not
    // about permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(refusal(fifo), fifo + ": is a FIFO (named pipe), not a regular file");
    // Reading this device never reaches an end, so a size check after reading everything would
    // come too late.
    EXPECT_EQ(refusal("/dev/zero"), "/dev/zero: is a device, not a regular file");
}

TEST_F(SpinSystemFileOnDisk, FilesUpToTheLimitAreRead) {
    const std::string system = R"({"spins": [{"shift": 1}]})";
    // White space after the closing brace is allowed in JSON, so the file can be filled up without
    // changing its meaning: 25 bytes of text and 4194279 blanks make 4194304, which is 4 × 1024 ×
    // 1024.
    const std::string padding(tessaly::kMaxSpinSystemFileBytes - system.size(), ' ');
    const std::string atLimit = write("at-limit.json", system + padding);
    EXPECT_EQ(tessaly::load_spin_system(atLimit).groups.size(), 1u);
    // One blank more. The content is still well formed, so the size alone is the reason for the
    // refusal.
    const std::string beyond = write("beyond.json", system + padding + ' ');
    EXPECT_EQ(refusal(beyond),
              beyond + ": larger than 4 MiB; a spin-system file may hold at most 4194304 bytes");
}

TEST_F(SpinSystemFileOnDisk, TheExamplesAreRead) {
    for (const char* name : {"ab-quartet.json", "seven-spins.json"}) {
        // TESSALY_EXAMPLES has to expand to the path of the examples folder, without a slash at
        // the end as one is added here. An exception from loading fails the test.
        const SpinSystem s = tessaly::load_spin_system(std::string(TESSALY_EXAMPLES) + "/" + name);
        // Being readable is not enough for an example: it must also suit the window's path, with
        // at most seven single 1H spins. Values outside the editors' ranges would still pass, as
        // fits_window is not asked.
        EXPECT_TRUE(tessaly::fits_window_path(s)) << name;
    }
}
