// The exchange file: what it reads, that the writer's text reads back as the
// same system and is written again unchanged, and every refusal with the
// text a user reads.
#include "exchange/exchangefile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/case_names.h"

using tessaly::ExchangeSystem;
using tessaly::SpinSystemFileError;

namespace {

// A run of fields without the enclosing braces: the caller opens the object before it and
// continues with a comma after it. The tests below expect the 400 and 0.8 in the parsed settings,
// so a change here changes those checks too.
const char* const kSettings = R"("frequency": 400, "lineWidth": 0.8, "pointsK": 16, "widthPpm": 10)";

// Builds a file without a species list, around `exchange`, which is pasted in as raw JSON and so
// must be a complete value. The spins are picked for the pairs they allow: Me1 with Me2 and H with
// H2 match, Me1 with H differs in count alone, and H with F in nucleus alone. H and H2 give
// neither count nor nucleus, and are read as one 1H spin each.
std::string mutual_file(const std::string& exchange) {
    return std::string("{") + kSettings +
           R"(, "spins": [{"label": "Me1", "shift": 1.1, "count": 3}, {"label": "Me2", "shift": 1.3, "count": 3},
                          {"label": "H", "shift": 4.0}, {"label": "H2", "shift": 4.5}, {"label": "F", "shift": -80, "nucleus": "19F"}],
              "couplings": [{"between": ["Me1", "H"], "J": 7}, {"between": ["H", "F"], "J": 45}],
              "exchange": )" +
           exchange + "}";
}

// An empty `exchange` leaves the field out altogether, while "[]" writes it as an empty list, so a
// case can choose between the two. The settings stand once at the top of the file, outside the
// species.
std::string species_file(const std::string& species, const std::string& exchange) {
    return std::string("{") + kSettings + R"(, "species": )" + species +
           (exchange.empty() ? "" : R"(, "exchange": )" + exchange) + "}";
}

// The base the species cases start from. The texts 0.6 and 0.4 must each occur first as a
// population, because with_populations() finds them by searching. Only "ax" has a coupling, and
// the two species list the same labels in the same order, as the reader demands.
const char* const kTwoSpecies =
    R"([{"label": "ax", "population": 0.6, "spins": [{"label": "A", "shift": 2.0}, {"label": "B", "shift": 3.0}],
         "couplings": [{"between": ["A", "B"], "J": 12}]},
        {"label": "eq", "population": 0.4, "spins": [{"label": "A", "shift": 2.5}, {"label": "B", "shift": 2.9}]}])";

// Covers both kinds of process, one file each: a swap of spins inside a single species, then an
// exchange between two species. Labels in the text become zero-based indices in the parsed system.
TEST(ExchangeFile, ReadsSwapsAndSpecies) {
    const ExchangeSystem m = tessaly::parse_exchange_system(
        mutual_file(R"([{"label": "rotation", "swap": [["Me1", "Me2"]], "rate": 25}])"));
    // An assertion that ends the test on failure, because the lines after it index into the list
    // and would read past its end if it were shorter.
    ASSERT_EQ(m.species.size(), 1u);
    // Spins given at the top level of the file become one species with an empty label.
    EXPECT_EQ(m.species[0].label, "");
    EXPECT_EQ(m.settings().frequency, 400.0);
    ASSERT_EQ(m.processes.size(), 1u);
    EXPECT_TRUE(m.processes[0].mutual());
    EXPECT_EQ(m.processes[0].rate, 25.0);
    ASSERT_EQ(m.processes[0].swaps.size(), 1u);
    // Me1 and Me2 are the first two spins of the file, so the pair of labels is stored as the
    // group indices 0 and 1.
    EXPECT_EQ(m.processes[0].swaps[0].first, 0);
    EXPECT_EQ(m.processes[0].swaps[0].second, 1);

    // The process names "eq" first although the file lists "ax" first. This tells the direction
    // taken from "between" apart from the order of the species, which would give 0 and 1 instead
    // of 1 and 0.
    const ExchangeSystem s = tessaly::parse_exchange_system(
        species_file(kTwoSpecies, R"([{"label": "flip", "between": ["eq", "ax"], "rate": 40}])"));
    ASSERT_EQ(s.species.size(), 2u);
    EXPECT_EQ(s.species[1].label, "eq");
    EXPECT_EQ(s.species[1].population, 0.4);
    EXPECT_EQ(s.species[1].system.groups[0].shift, 2.5);
    // The line width was given only at the top of the file, so finding it here shows that the
    // shared settings reach the second species as well.
    EXPECT_EQ(s.species[1].system.settings.lineWidth, 0.8);
    // "eq" gives no couplings while "ax" before it has one: an empty list shows that nothing
    // carries over from one species to the next.
    EXPECT_TRUE(s.species[1].system.couplings.empty());
    EXPECT_EQ(s.processes[0].from, 1);
    EXPECT_EQ(s.processes[0].to, 0);
    // At equilibrium as many molecules go each way, so rate · p(from) = back · p(to). From "eq" to
    // "ax" at 40 s⁻¹ with populations 0.4 and 0.6 the way back runs at 40 · 0.4 / 0.6, about 26.7
    // s⁻¹.
    EXPECT_DOUBLE_EQ(tessaly::reverse_rate(s, s.processes[0]), 40.0 * 0.4 / 0.6);
}

// The exchange reader accepts a file that mentions neither exchange nor species, but the plain
// spin system reader does not accept the reverse.
TEST(ExchangeFile, PlainFileIsOneSpeciesAndPlainReaderRefusesExchange) {
    const std::string plain = std::string("{") + kSettings + R"(, "spins": [{"shift": 1}]})";
    EXPECT_FALSE(tessaly::has_exchange(tessaly::parse_exchange_system(plain)));
    for (const char* key : {"exchange", "species"}) {
        // The list is left empty on purpose: the plain reader must refuse the field for its name,
        // even where it holds nothing.
        const std::string text = std::string("{\"spins\": [{\"shift\": 1}], \"") + key + "\": []}";
        try {
            tessaly::parse_spin_system(text);
            FAIL() << key << " was read";
        } catch (const SpinSystemFileError& e) {
            // The whole message is compared. It carries no path such as "exchange[0]" because the
            // unknown field stands at the top level.
            EXPECT_EQ(std::string(e.what()), std::string("unknown field \"") + key + '"');
        }
    }
}

// One input file of the round trip. MemberName reads the member `name` to name the test, so it
// cannot be renamed here alone.
struct NamedFile {
    const char* name;
    std::string text;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it reports the
// parameter. Without it the struct would be printed as raw bytes.
void PrintTo(const NamedFile& f, std::ostream* os) {
    *os << f.name;
}

class RoundTrip : public ::testing::TestWithParam<NamedFile> {};

// Goes from text to system to text to system to text. The input itself is not compared with the
// writer's text, since it may leave out fields or be laid out differently; the comparison starts
// with the first text the writer makes.
TEST_P(RoundTrip, WriterTextReadsBackAndIsWrittenAgainUnchanged) {
    const ExchangeSystem read = tessaly::parse_exchange_system(GetParam().text);
    const std::string text = tessaly::exchange_system_json(read);
    const ExchangeSystem again = tessaly::parse_exchange_system(text);
    // Equal texts alone would not do: a field the writer drops is missing from both. That is why
    // the members are also compared between the first and the second reading below.
    EXPECT_EQ(tessaly::exchange_system_json(again), text);
    ASSERT_EQ(again.species.size(), read.species.size());
    for (std::size_t s = 0; s < read.species.size(); ++s) {
        EXPECT_EQ(again.species[s].label, read.species[s].label);
        EXPECT_EQ(again.species[s].population, read.species[s].population);
        // The spin systems are compared through their own writer, which covers whatever that
        // writer puts out without listing each member here.
        EXPECT_EQ(tessaly::spin_system_json(again.species[s].system),
                  tessaly::spin_system_json(read.species[s].system));
    }
    ASSERT_EQ(again.processes.size(), read.processes.size());
    for (std::size_t k = 0; k < read.processes.size(); ++k) {
        EXPECT_EQ(again.processes[k].label, read.processes[k].label);
        // Compared exactly, not within a tolerance. One case has the rate 0.1, which has no exact
        // binary form, so the writer must give enough digits to recover the same double.
        EXPECT_EQ(again.processes[k].rate, read.processes[k].rate);
        EXPECT_EQ(again.processes[k].from, read.processes[k].from);
        // Only the number of pairs is compared here; which spins they name is covered by the
        // equality of the two texts above.
        EXPECT_EQ(again.processes[k].swaps.size(), read.processes[k].swaps.size());
    }
}

// The cases go from a file without settings to one with fitted errors. In "swaps" a label holds
// quotation marks, which the writer must escape again, one pair is given in the reverse of file
// order, and one rate is 0, the lower end of the range. "oneSpecies" has a species list but no
// exchange field. The names consist of letters only, so MemberName passes them on unchanged.
INSTANTIATE_TEST_SUITE_P(
    Files, RoundTrip,
    ::testing::Values(
        NamedFile{"noExchange", R"({"spins": [{"shift": 1.25}]})"},
        NamedFile{"swaps", mutual_file(R"([{"label": "rotation", "swap": [["Me1", "Me2"]], "rate": 25.125},
                                     {"label": "hop \"2\"", "swap": [["H", "H2"], ["Me2", "Me1"]], "rate": 0}])")},
        NamedFile{"twoSpecies",
                  species_file(kTwoSpecies, R"([{"label": "flip", "between": ["ax", "eq"], "rate": 0.1}])")},
        NamedFile{"oneSpecies",
                  species_file(R"([{"label": "only", "population": 1, "spins": [{"shift": 3}]}])", "")},
        // A fitted file: the errors of its rate and populations.
        NamedFile{"fitted", species_file(R"([{"label": "ax", "population": 0.625, "populationError": 0.0125,
                                        "spins": [{"label": "A", "shift": 2.0}]},
                                       {"label": "eq", "population": 0.375, "populationError": 0.0125,
                                        "spins": [{"label": "A", "shift": 2.5}]}])",
                                         R"([{"label": "flip", "between": ["ax", "eq"], "rate": 12.5,
                                         "rateError": 0.25}])")}),
    tessaly::test::MemberName());

// A file and the complete message it must be refused with. The message also becomes the test's
// name, so two cases need messages that differ in more than punctuation: GoogleTest does not
// accept duplicate names in a suite.
struct Refusal {
    std::string text;
    std::string message;
};

// Named after the message, which says what is wrong.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.message;
}

class Refusals : public ::testing::TestWithParam<Refusal> {};

// Reading without an exception reaches FAIL, which shows the text that got through. Only
// SpinSystemFileError is caught; an exception of another type leaves the body and GoogleTest
// reports it as a failure. The message must match in full, so any rewording in the reader has to
// be repeated in the cases.
TEST_P(Refusals, NameTheField) {
    try {
        tessaly::parse_exchange_system(GetParam().text);
        FAIL() << "read: " << GetParam().text;
    } catch (const SpinSystemFileError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// A valid process for kTwoSpecies. Paired with a faulty species list, it leaves the species as the
// cause of the refusal, except where the populations make its way back too fast.
const char* const kFlip = R"([{"label": "flip", "between": ["ax", "eq"], "rate": 40}])";

// Puts `a` and `b` in place of the two populations as raw JSON, so a case can insert a negative
// number or even a quoted string. The 3 is the length of "0.6" and "0.4". The second search runs
// on the text already changed, so `a` must not contain "0.4", or it would be replaced in place of
// the second population.
std::string with_populations(const std::string& a, const std::string& b) {
    std::string s = kTwoSpecies;
    s.replace(s.find("0.6"), 3, a);
    s.replace(s.find("0.4"), 3, b);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Files, Refusals,
    ::testing::Values(
        Refusal{mutual_file(R"([{"label": "r", "swap": [["Me1", "Me3"]], "rate": 1}])"),
                "exchange[0].swap[0][1]: unknown label \"Me3\""},
        Refusal{
            mutual_file(R"([{"label": "r", "swap": [["Me1", "H"]], "rate": 1}])"),
            "exchange[0].swap[0][1]: \"H\" is 1 1H spin, \"Me1\" is 3 1H spins; the two of a pair must match "
            "in nucleus and count"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [["H", "F"]], "rate": 1}])"),
                "exchange[0].swap[0][1]: \"F\" is 1 19F spin, \"H\" is 1 1H spin; the two of a pair must "
                "match in "
                "nucleus and count"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [["Me1", "Me1"]], "rate": 1}])"),
                "exchange[0].swap[0][1]: swaps \"Me1\" with itself"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [["Me1", "Me2"], ["Me2", "Me1"]], "rate": 1}])"),
                "exchange[0].swap[1][0]: \"Me2\" is already swapped in this process"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [["Me1"]], "rate": 1}])"),
                "exchange[0].swap[0]: must name two spins by label"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [], "rate": 1}])"),
                "exchange[0].swap: 0 given; from 1 to 64 are possible"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [["Me1", "Me2"]], "rate": 2e9}])"),
                "exchange[0].rate: 2000000000 s⁻¹ is out of range (from 0 to 1000000000 s⁻¹)"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [["Me1", "Me2"]], "rate": -1}])"),
                "exchange[0].rate: -1 s⁻¹ is out of range (from 0 to 1000000000 s⁻¹)"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [["Me1", "Me2"]], "rate": 1, "rateError": -0.5}])"),
                "exchange[0].rateError: must not be negative"},
        Refusal{species_file(R"([{"label": "ax", "population": 1, "populationError": -1,
                                  "spins": [{"shift": 2}]}])",
                             ""),
                "species[0].populationError: must not be negative"},
        Refusal{mutual_file(R"([{"label": "r", "swap": [["Me1", "Me2"]]}])"),
                "exchange[0]: missing field \"rate\""},
        Refusal{mutual_file(R"([{"swap": [["Me1", "Me2"]], "rate": 1}])"),
                "exchange[0]: missing field \"label\""},
        Refusal{mutual_file(R"([{"label": "r", "rate": 1}])"),
                "exchange[0]: needs \"swap\" (pairs of spins) or \"between\" (two species)"},
        Refusal{mutual_file(R"([{"label": "r", "rate": 1, "swap": [["Me1", "Me2"]], "between": []}])"),
                "exchange[0]: has both \"swap\" and \"between\"; a process is one or the other"},
        Refusal{mutual_file(R"([{"label": "r", "rate": 1, "swap": [["Me1", "Me2"]], "speed": 3}])"),
                "exchange[0]: unknown field \"speed\""},
        Refusal{mutual_file(R"([{"label": "r", "rate": 1, "swap": [["Me1", "Me2"]]},
                                {"label": "r", "rate": 2, "swap": [["Me1", "Me2"]]}])"),
                "exchange[1].label: duplicate label \"r\""},
        Refusal{mutual_file(R"([{"label": "r", "rate": 1, "between": ["a", "b"]}])"),
                "exchange[0].between: the file lists no species to exchange between"},
        Refusal{species_file(kTwoSpecies, R"([{"label": "f", "between": ["ax", "ex"], "rate": 4}])"),
                "exchange[0].between: unknown species \"ex\""},
        Refusal{species_file(kTwoSpecies, R"([{"label": "f", "between": ["ax", "ax"], "rate": 4}])"),
                "exchange[0].between: names species \"ax\" twice"},
        Refusal{species_file(kTwoSpecies, R"([{"label": "f", "between": ["ax", "eq"], "rate": 4},
                                              {"label": "g", "between": ["eq", "ax"], "rate": 4}])"),
                "exchange[1].between: species \"eq\" and \"ax\" already exchange in exchange[0]"},
        Refusal{species_file(with_populations("0.6", "0.5"), kFlip),
                "species: the populations add up to 1.1; they must add up to 1"},
        Refusal{species_file(with_populations("0.6", "0.3999999"), kFlip),
                "species: the populations add up to 0.9999999; they must add up to 1"},
        Refusal{species_file(with_populations("1.6", "-0.6"), kFlip),
                "species[0].population: 1.6 is out of range (above 0 and at most 1)"},
        Refusal{species_file(with_populations("0.6", "\"x\""), kFlip),
                "species[1].population: must be a number"},
        Refusal{
            species_file(R"([{"label": "ax", "population": 0.5, "spins": [{"label": "A", "shift": 2}]},
                                 {"label": "eq", "population": 0.5, "spins": [{"label": "B", "shift": 2}]}])",
                         kFlip),
            "species[1].spins[0].label: \"B\" where species[0] has \"A\"; every species lists the same spins "
            "in the same order"},
        Refusal{species_file(R"([{"label": "ax", "population": 0.5, "spins": [{"label": "A", "shift": 2}]},
                                 {"label": "eq", "population": 0.5, "spins": [{"label": "A", "shift": 2, "count": 2}]}])",
                             kFlip),
                "species[1].spins[0]: \"A\" is 2 1H spins here but 1 1H in species[0]; a spin keeps its "
                "nucleus and "
                "count"},
        Refusal{
            species_file(R"([{"label": "ax", "population": 0.5, "spins": [{"label": "A", "shift": 2}]},
                                 {"label": "eq", "population": 0.5, "spins": [{"label": "A", "shift": 2},
                                                                              {"label": "B", "shift": 3}]}])",
                         kFlip),
            "species[1].spins: 2 spins given where species[0] lists 1; every species lists the same spins"},
        Refusal{species_file(R"([{"label": "ax", "population": 1, "spins": [{"label": "A", "shift": 2e5}]}])",
                             "[]"),
                "species[0].spins[0].shift: 200000 ppm is out of range (from -10000 to 10000 ppm)"},
        Refusal{species_file(R"([{"label": "ax", "population": 1, "spins": [{"label": "A", "shift": 2}],
                                  "couplings": [{"between": ["A", "Q"], "J": 1}]}])",
                             "[]"),
                "species[0].couplings[0].between: unknown label \"Q\""},
        Refusal{species_file(R"([{"label": "ax", "population": 1}])", "[]"),
                "species[0]: missing field \"spins\""},
        Refusal{species_file(R"([{"label": " ", "population": 1, "spins": [{"shift": 2}]}])", "[]"),
                "species[0].label: must not be empty"},
        Refusal{species_file(R"([{"label": "ax", "population": 1, "spins": [{"shift": 2}], "frequency": 3}])",
                             "[]"),
                "species[0]: unknown field \"frequency\""},
        Refusal{species_file(R"([])", "[]"), "species: 0 given; from 1 to 8 are possible"},
        // Labels reach tables and terminals: one rule for every label of the file.
        Refusal{species_file(R"([{"label": "ax\u001b[2J", "population": 1, "spins": [{"shift": 2}]}])", "[]"),
                "species[0].label: \"ax\\x1b[2J\" holds a control or invisible character"},
        Refusal{species_file(kTwoSpecies, R"([{"label": "f\u202eg", "between": ["ax", "eq"], "rate": 4}])"),
                "exchange[0].label: \"f\\u202eg\" holds a control or invisible character"},
        Refusal{mutual_file(R"([{"label": "r\u0085", "swap": [["Me1", "Me2"]], "rate": 1}])"),
                "exchange[0].label: \"r\\u0085\" holds a control or invisible character"},
        // A minor species whose way back is beyond what can be computed.
        Refusal{species_file(with_populations("1", "1e-16"), kFlip),
                "exchange[0].rate: the way back from \"eq\" runs at 4e+17 s⁻¹ (the rate times the populations' "
                "ratio), beyond the 1e+15 s⁻¹ the spectrum can be computed at; give that species a larger "
                "population or the process a slower rate"},
        Refusal{std::string(R"({"species": [], "spins": [{"shift": 1}]})"),
                "spins: must not stand beside \"species\": each species lists its own spins"}),
    tessaly::test::PrintedName());

// Systems changed in memory never pass through the reader, so the check and the writer must apply
// its rules themselves. Each fault is undone before the next is made; otherwise a later check
// could throw for an earlier reason. Only the type of the exception is tested here, not its text.
TEST(ExchangeFile, CheckRefusesWhatTheReaderRefuses) {
    ExchangeSystem s = tessaly::parse_exchange_system(species_file(kTwoSpecies, kFlip));
    // With the 0.6 of "ax" the populations now add up to 1.1.
    s.species[1].population = 0.5;
    EXPECT_THROW(tessaly::check_exchange_system(s), SpinSystemFileError);
    s.species[1].population = 0.4;
    // A file cannot express this, as its settings stand once for all species and a "frequency"
    // inside a species is an unknown field. In memory each species holds its own copy, so the
    // check has to compare them: 500 here against 400 in the first.
    s.species[1].system.settings.frequency = 500.0;
    EXPECT_THROW(tessaly::check_exchange_system(s), SpinSystemFileError);
    s.species[1].system.settings.frequency = 400.0;
    s.processes[0].rate = -3.0;
    // This time the writer is called, not the check: it must throw rather than return a text that
    // the reader would refuse.
    EXPECT_THROW(tessaly::exchange_system_json(s), SpinSystemFileError);
}

}  // namespace
