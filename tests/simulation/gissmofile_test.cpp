// GISSMO spin systems read into one molecule: which protons merge into
// groups (hand-written files: a methyl, a CH₂ of distinct protons, a ring),
// the values groups take, the notes, and the refusals with their places.
#include "simulation/gissmofile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "simulation/spinsystemfile.h"

namespace tessaly {
namespace {

// {"chemical shift": [...], "J-coupling": [...]} of (ID, ppm) and (ID1, ID2, Hz).
struct Shift {
    int id;
    double ppm;
};
struct J {
    // These are proton IDs as the shift list gives them, not positions in that list; they are
    // written out as ID1 and ID2.
    int a, b;
    double hz;
};
// Builds the JSON by plain concatenation. std::to_string writes a double with six decimals, so
// 2.0004 goes in as 2.000400 and anything finer than 0.000001 would be lost. Both keys are written
// even when a list is empty, and IDs are ints, so texts with a missing key or a fractional ID have
// to be spelled out by hand.
std::string gissmo(const std::vector<Shift>& shifts, const std::vector<J>& couplings) {
    std::string text = R"({"chemical shift": [)";
    // The separator goes before each entry but the first, so a list of one or none is still valid
    // JSON.
    for (std::size_t k = 0; k < shifts.size(); ++k)
        text += (k ? ", " : "") + std::string(R"({"ID": )") + std::to_string(shifts[k].id) +
                R"(, "value": )" + std::to_string(shifts[k].ppm) + "}";
    text += R"(], "J-coupling": [)";
    for (std::size_t k = 0; k < couplings.size(); ++k)
        text += (k ? ", " : "") + std::string(R"({"ID1": )") + std::to_string(couplings[k].a) + R"(, "ID2": )" +
                std::to_string(couplings[k].b) + R"(, "value": )" + std::to_string(couplings[k].hz) + "}";
    return text + "]}";
}

struct GroupingCase {
    const char* name;
    std::string text;
    std::vector<std::string> labels;  // the groups, in order
    // Runs parallel to labels: "H7/8/9" goes with 3.
    std::vector<int> counts;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type; a failing case then prints its name instead of the raw bytes of the struct.
void PrintTo(const GroupingCase& c, std::ostream* os) { *os << c.name; }

// Alanine-like: a methyl listed one by one (with its geminal couplings) next to a CH.
const std::string kMethyl = gissmo({{7, 1.47}, {8, 1.47}, {9, 1.47}, {10, 3.77}},
                                   {{7, 8, -12.5}, {7, 9, -12.5}, {8, 9, -12.5}, {7, 10, 7.3}, {8, 10, 7.3}, {9, 10, 7.3}});
// A methyl whose file lists only one of its inner couplings.
const std::string kMethylPartly =
    gissmo({{9, 1.03}, {10, 1.03}, {11, 1.03}, {15, 2.27}}, {{9, 10, -12.4}, {9, 15, 7.06}, {10, 15, 7.06}, {11, 15, 7.06}});
// A CH₂ beside a stereocentre: two shifts, each proton its own.
const std::string kDiastereotopic =
    gissmo({{1, 2.80}, {2, 2.67}, {3, 3.89}}, {{1, 2, -17.4}, {1, 3, 3.7}, {2, 3, 8.9}});
// A CH₂ of one shift whose protons couple differently to a neighbour (DSS's AA'BB').
const std::string kSameShiftOtherCouplings =
    gissmo({{22, 1.757}, {23, 1.757}, {26, 0.626}, {27, 0.626}},
           {{22, 23, -12}, {26, 27, -12}, {26, 22, 11.8}, {26, 23, 5.3}, {27, 22, 5.3}, {27, 23, 11.8}});
// Benzene: six protons of one shift, ortho 7.5, meta 1.4, para 0.7 Hz: none magnetically equivalent.
std::string benzene() {
    std::vector<Shift> shifts;
    std::vector<J> couplings;
    // Indexed by the difference of two IDs, which is 1 to 5. Going round the ring, 1 and 6 are
    // neighbours, so difference 5 gets the ortho 7.5 just as difference 1 does, and 4 gets the
    // meta 1.4 as 2 does. Entry 0 only pads the table.
    const double j[] = {0.0, 7.5, 1.4, 0.7, 1.4, 7.5};
    for (int a = 1; a <= 6; ++a) {
        shifts.push_back({a, 7.34});
        // Starting at a + 1 lists each of the 15 pairs once; a pair given in both directions would
        // be refused.
        for (int b = a + 1; b <= 6; ++b) couplings.push_back({a, b, j[b - a]});
    }
    return gissmo(shifts, couplings);
}
// Two shifts 0.0004 ppm apart merge within the default 0.001 ppm; 0.004 do not.
const std::string kNearShifts = gissmo({{1, 2.0000}, {2, 2.0004}, {3, 3.0}}, {{1, 3, 6.0}, {2, 3, 6.0}});
// Protons 1 and 2 couple equally to 3, so only the gap between their shifts can keep them apart.
const std::string kFarShifts = gissmo({{1, 2.000}, {2, 2.004}, {3, 3.0}}, {{1, 3, 6.0}, {2, 3, 6.0}});

// Must stay below the strings it copies: globals of one source file are initialised in order of
// definition, and a string defined further down would not be constructed yet.
const GroupingCase kGroupings[] = {
    {"Methyl", kMethyl, {"H7/8/9", "H10"}, {3, 1}},
    {"MethylInnerCouplingsPartlyListed", kMethylPartly, {"H9/10/11", "H15"}, {3, 1}},
    {"DiastereotopicCH2", kDiastereotopic, {"H1", "H2", "H3"}, {1, 1, 1}},
    {"SameShiftOtherCouplings", kSameShiftOtherCouplings, {"H22", "H23", "H26", "H27"}, {1, 1, 1, 1}},
    {"BenzeneRing", benzene(), {"H1", "H2", "H3", "H4", "H5", "H6"}, {1, 1, 1, 1, 1, 1}},
    {"ShiftsWithinTolerance", kNearShifts, {"H1/2", "H3"}, {2, 1}},
    {"ShiftsBeyondTolerance", kFarShifts, {"H1", "H2", "H3"}, {1, 1, 1}},
};

class GissmoGrouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(GissmoGrouping, MergesExactlyTheEquivalentProtons) {
    const Molecule m = parse_gissmo(GetParam().text, "x").molecule;
    std::vector<std::string> labels;
    std::vector<int> counts;
    for (const SpinGroup& g : m.groups) {
        labels.push_back(g.label);
        counts.push_back(g.count);
    }
    // Whole vectors are compared, so an extra group, a missing one or a different order fails too.
    EXPECT_EQ(labels, GetParam().labels);
    EXPECT_EQ(counts, GetParam().counts);
}

// The case name becomes the end of the test's name, so names must be unique within the table and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, GissmoGrouping, ::testing::ValuesIn(kGroupings),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(GissmoValues, GroupTakesItsMembersValuesAndNotesTheDroppedCouplings) {
    const ImportedMolecule imported = parse_gissmo(kMethyl, "alanine");
    const Molecule& m = imported.molecule;
    EXPECT_EQ(m.label, "alanine");
    EXPECT_EQ(m.amount, 1.0);
    // ASSERT stops the test here, before the indexing below could run past the end.
    ASSERT_EQ(m.groups.size(), 2u);
    // An exact comparison: combining three shifts of 1.47 may not leave a rounding error.
    EXPECT_EQ(m.groups[0].shift, 1.47);
    // Six couplings are listed: the three of -12.5 Hz lie inside the methyl, and the three of 7.3
    // Hz to proton 10 become this single one between groups.
    ASSERT_EQ(m.couplings.size(), 1u);
    // Couplings refer to positions in m.groups, not to IDs from the file: 0 is H7/8/9 and 1 is
    // H10.
    EXPECT_EQ(m.couplings[0].first, 0);
    EXPECT_EQ(m.couplings[0].second, 1);
    EXPECT_EQ(m.couplings[0].j, 7.3);
    ASSERT_EQ(imported.notes.size(), 1u);
    EXPECT_NE(imported.notes[0].find("inside group \"H7/8/9\" (-12.5, -12.5, -12.5 Hz) are dropped"),
              std::string::npos)
        << imported.notes[0];
}

TEST(GissmoValues, MergedShiftsTakeTheirMean) {
    const Molecule m = parse_gissmo(kNearShifts, "x").molecule;
    // (2.0000 + 2.0004) / 2 = 2.0002; taking either member's own shift would miss by 0.0002, far
    // beyond the tolerance.
    EXPECT_NEAR(m.groups[0].shift, 2.0002, 1e-12);
}

TEST(GissmoValues, TextIsRecognised) {
    EXPECT_TRUE(is_gissmo_text(kMethyl));
    EXPECT_FALSE(is_gissmo_text(R"({"spins": [{"shift": 1}]})"));
    // Text that does not parse must give false; an exception here would fail the test.
    EXPECT_FALSE(is_gissmo_text("not json"));
}

struct RefusedCase {
    const char* name;
    std::string text;
    // A fragment the error text must contain: the place, with entries counted from 0, then the
    // reason.
    std::string message;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Some rows also pin down a rule. PairTwice swaps the IDs, so 1-2 and 2-1 count as the same pair.
// TooManyProtons repeats ID 1 in all 65 entries yet expects the complaint about the number, so the
// limit has to be checked before duplicate IDs. ShiftOutOfRange expects its place as
// spins[0].shift, not as an entry of the chemical shift list.
const RefusedCase kRefused[] = {
    {"UnknownId", gissmo({{1, 1.0}}, {{1, 12, 3.0}}), "J-coupling[0].ID2: no proton has ID 12"},
    {"IdTwice", gissmo({{1, 1.0}, {1, 2.0}}, {}), "chemical shift[1].ID: 1 is given twice"},
    {"SelfCoupling", gissmo({{1, 1.0}}, {{1, 1, 3.0}}), "J-coupling[0]: couples a proton with itself"},
    {"PairTwice", gissmo({{1, 1.0}, {2, 2.0}}, {{1, 2, 3.0}, {2, 1, 3.0}}), "J-coupling[1]: the pair is coupled twice"},
    {"FractionalId", R"({"chemical shift": [{"ID": 1.5, "value": 1}]})", "chemical shift[0].ID: must be a whole number"},
    {"MissingValue", R"({"chemical shift": [{"ID": 1}]})", "chemical shift[0]: missing field \"value\""},
    {"UnknownField", R"({"chemical shift": [{"ID": 1, "value": 1, "atom": "H"}]})",
     "chemical shift[0]: unknown field \"atom\""},
    {"NoProtons", R"({"chemical shift": []})", "chemical shift: lists no proton"},
    {"ShiftOutOfRange", gissmo({{1, 20000.0}}, {}), "spins[0].shift: 20000 ppm is out of range"},
    {"TooManyProtons", gissmo(std::vector<Shift>(65, {1, 1.0}), {}), "chemical shift: 65 protons listed; at most 64"},
};

class GissmoRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GissmoRefused, NamesThePlace) {
    // Stays in place if nothing is thrown; it matches no expected fragment, so the failure output
    // then reads "(accepted)".
    std::string message = "(accepted)";
    try {
        parse_gissmo(GetParam().text, "x");
    } catch (const SpinSystemFileError& e) {
        // Only this error type is caught; an exception of another type leaves the test body and
        // fails the case.
        message = e.what();
    }
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Files, GissmoRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace tessaly
