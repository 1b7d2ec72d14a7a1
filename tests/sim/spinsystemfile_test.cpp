// The spin-system file reader: every way a file can be refused, with the
// message a user reads, and what an accepted file turns into.
#include "sim/spinsystemfile.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include "sim/inputerror.h"

using tessaly::InputError;
using tessaly::parse_spin_system;
using tessaly::SpinSystem;

namespace {

// Feeds JSON texts to parse_spin_system and checks both outcomes. Refused files form a table:
// refusal() turns the InputError into its message, which the parameterized test compares with the
// row's. Accepted files are checked through the fields of the SpinSystem and through what
// acquisition() and parameters() derive from them, with defaults and values at the limits of the
// ranges. The last test goes through load_spin_system and real files, where the message must also
// start with the path.
const char* const kTwoSpins = R"("spins": [{"label": "A", "shift": 1}, {"label": "B", "shift": 2}])";

// Rest is pasted straight after the spins array, so it has to bring its own leading comma, as in ,
// "lineWidth": 0.
QByteArray with_two_spins(const char* rest) {
    return QByteArray("{") + kTwoSpins + rest + "}";
}

// Returns the message, or "(accepted)" when nothing is thrown, so a file that should have been
// refused shows up as a readable mismatch. An exception of another type passes through and fails
// the test.
std::string refusal(const QByteArray& json) {
    try {
        parse_spin_system(json);
    } catch (const InputError& e) {
        return e.what();
    }
    return "(accepted)";
}

struct RefusedCase {
    const char* name;
    QByteArray json;
    std::string message;  // a prefix of the message for parser errors, else all of it
};

// One spin more than the 7 allowed. The comma goes before each spin but the first, since a
// trailing one would make the JSON malformed and test a different refusal.
std::string eight_spins() {
    std::string json = R"({"spins": [)";
    for (int i = 0; i < 8; ++i) json += std::string(i ? "," : "") + R"({"shift": 1})";
    return json + "]}";
}

// Columns count from 1: the N of NaN is character 15 of its line, while 1e999 fills columns 15 to
// 19 and is reported at 20, just after it. In LabelTakesADefaultLetter the first spin has no label
// and gets A from its position, so the explicit A of the second is the duplicate. PairCoupledTwice
// names the same pair in both orders, and is refused even though the two J values agree. Many
// range rows sit just outside a limit, such as 513 K points against 512.
const RefusedCase kRefused[] = {
    {"MalformedNamesLineAndColumn", "{\n  \"spins\": [\n    {\"shift\": 1.0,}\n  ]\n}",
     "malformed JSON at line 3, column 20: "},
    {"NotANumber", R"({"frequency": NaN, "spins": [{"shift": 1}]})", "malformed JSON at line 1, column 15: "},
    {"Overflow", R"({"frequency": 1e999, "spins": [{"shift": 1}]})", "malformed JSON at line 1, column 20: "},
    {"TopLevelArray", "[1, 2]", "the top level must be a JSON object"},
    {"UnknownField", with_two_spins(R"(, "frequence": 400)"), "unknown field \"frequence\""},
    {"NoSpins", "{}", "missing field \"spins\""},
    {"SpinsNotArray", R"({"spins": {}})", "spins: must be an array"},
    {"EmptySpins", R"({"spins": []})", "spins: 0 spins given; from 1 to 7 are possible"},
    {"EightSpins", QByteArray::fromStdString(eight_spins()),
     "spins: 8 spins given; from 1 to 7 are possible"},
    {"SpinNotObject", R"({"spins": [1]})", "spins[0]: must be an object"},
    {"UnknownSpinField", R"({"spins": [{"shift": 1, "shfit": 2}]})", "spins[0]: unknown field \"shfit\""},
    {"SpinWithoutShift", R"({"spins": [{"label": "A"}]})", "spins[0]: missing field \"shift\""},
    {"ShiftAsText", R"({"spins": [{"shift": "1.0"}]})", "spins[0].shift: must be a number"},
    {"LabelNotText", R"({"spins": [{"label": 5, "shift": 1}]})", "spins[0].label: must be a string"},
    {"BlankLabel", R"({"spins": [{"label": " ", "shift": 1}]})", "spins[0].label: must not be empty"},
    {"DuplicateLabel", R"({"spins": [{"label": "A", "shift": 1}, {"label": "A", "shift": 2}]})",
     "spins[1]: duplicate label \"A\""},
    {"LabelTakesADefaultLetter", R"({"spins": [{"shift": 1}, {"label": "A", "shift": 2}]})",
     "spins[1]: duplicate label \"A\""},
    {"CouplingsNotArray", with_two_spins(R"(, "couplings": 10)"), "couplings: must be an array"},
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
    {"WidthTooSmall", with_two_spins(R"(, "widthPpm": 0.99)"),
     "widthPpm: 0.99 ppm is out of range (from 1 to 99.99 ppm)"},
    {"WidthTooLarge", with_two_spins(R"(, "widthPpm": 100)"),
     "widthPpm: 100 ppm is out of range (from 1 to 99.99 ppm)"},
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithAMessageThatNamesThePlace) {
    const RefusedCase& c = GetParam();
    const std::string actual = refusal(c.json);
    // rfind with position 0 tests whether the message starts with "malformed". For those rows the
    // text after the line and column is left unchecked; the others must match to the last
    // character.
    if (c.message.rfind("malformed", 0) == 0)
        EXPECT_EQ(actual.substr(0, c.message.size()), c.message) << "actual: " << actual;
    else
        EXPECT_EQ(actual, c.message);
}

INSTANTIATE_TEST_SUITE_P(SpinSystemFile, Refused, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& test) { return test.param.name; });

}  // namespace

TEST(SpinSystemFile, OnlySpinsAreRequired) {
    const SpinSystem system = parse_spin_system(R"({"spins": [{"shift": 2}, {"shift": 3}]})");
    // These defaults apply whenever a file leaves the fields out, so changing one changes the
    // result of existing files.
    EXPECT_EQ(system.frequency, 500.0);
    EXPECT_EQ(system.lineWidth, 1.0);
    EXPECT_EQ(system.pointsK, 64);
    EXPECT_EQ(system.widthPpm, 12.0);
    EXPECT_EQ(system.labels, QStringList({"A", "B"}));
    EXPECT_TRUE(system.couplings.empty());

    const tessaly::Acquisition acq = system.acquisition();
    // Derived from the defaults: 64 K points are 64 * 1024 = 65536, and the sweep below is 12 ppm
    // * 500 MHz = 6000 Hz.
    EXPECT_EQ(acq.np, 65536);
    EXPECT_EQ(acq.frequency, 500.0);
    EXPECT_EQ(acq.swHz, 6000.0);
    EXPECT_EQ(acq.lineWidth, 1.0);
}

// The settings and two of the couplings sit exactly on their upper limits, so this also shows that
// those limits are inclusive.
TEST(SpinSystemFile, CouplingsLandInTheLowerTriangleWhicheverOrderTheyNameTheSpins) {
    const SpinSystem system = parse_spin_system(R"({"frequency": 10000, "lineWidth": 99.99, "pointsK": 512,
        "widthPpm": 99.99,
        "spins": [{"label": "X", "shift": -5.5}, {"label": "Y", "shift": 250}, {"label": "Z", "shift": 0}],
        "couplings": [{"between": ["X", "Z"], "J": -1000}, {"between": ["Z", "Y"], "J": 1000},
                      {"between": ["Y", "X"], "J": 0.25}]})");
    EXPECT_EQ(system.acquisition().np, 512 * 1024);
    const quorvex::Matrix<double> p = system.parameters();
    ASSERT_EQ(p.rows(), 3u);
    ASSERT_EQ(p.cols(), 4u);
    // Row i holds spin i's shift in column 0 and its coupling to an earlier spin k in column k +
    // 1. X, Y and Z are spins 0, 1 and 2, so X-Z with J -1000 lands in row 2, column 1, and "Z",
    // "Y" with 1000 in row 2, column 2. "Y", "X" goes to row 1, column 1. The places for a spin
    // with itself or with a later one stay 0.
    const double expected[3][4] = {{-5.5, 0, 0, 0}, {250, 0.25, 0, 0}, {0, -1000, 1000, 0}};
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(p(i, k), expected[i][k]) << "(" << i << ", " << k << ")";
}

TEST(SpinSystemFile, LowestSettingsAndSevenSpinsAreAccepted) {
    // Frequency, points and width are at their inclusive lower limits; the line width only has to
    // be above 0, hence 0.001.
    const SpinSystem system = parse_spin_system(R"({"frequency": 1, "lineWidth": 0.001, "pointsK": 1,
        "widthPpm": 1, "spins": [{"shift": 1}, {"shift": 2}, {"shift": 3}, {"shift": 4}, {"shift": 5},
                                 {"shift": 6}, {"shift": 7}]})");
    EXPECT_EQ(system.spins(), 7);
    // Default labels run by position from A, so the seventh and last possible spin gets G.
    EXPECT_EQ(system.labels.last(), QStringLiteral("G"));
    EXPECT_EQ(system.acquisition().np, 1024);
}

TEST(SpinSystemFile, LoadingNamesTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("missing.json");
    try {
        tessaly::load_spin_system(missing);
        FAIL() << "a missing file was read";
    } catch (const InputError& e) {
        // Only the path and the separator are checked, which leaves the wording of the reason
        // open.
        EXPECT_TRUE(e.text().startsWith(missing + ": ")) << e.what();
    }

    const QString bad = dir.filePath("bad.json");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"spins": []})");
    // Closing flushes QFile's buffer; without it the loader could read an empty file and refuse it
    // for another reason.
    file.close();
    try {
        tessaly::load_spin_system(bad);
        FAIL() << "an empty system was read";
    } catch (const InputError& e) {
        // The same message as the EmptySpins row, with the path put in front.
        EXPECT_EQ(e.text(), bad + ": spins: 0 spins given; from 1 to 7 are possible");
    }
}
