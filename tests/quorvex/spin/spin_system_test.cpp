/*
 * Checks how a system of nuclear spins numbers its product states and how a permutation of the
 * spins carries over to those numbers. A state index is a mixed-radix number with one digit per
 * spin: get_states splits it, from_states rebuilds it, and permute_state and permutation_vectorH
 * reorder the digits according to a Permutation. Refusals are matched by error class and full text
 * through EXPECT_QUORVEX_ERROR. Output lists are sized before the call, because a list of the
 * wrong length is refused, not resized.
 */
#include "quorvex/spin/spin_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "spin_test_support.h"

namespace {

using quorvex::BaseList;
using quorvex::List;
using quorvex::Permutation;
using quorvex::spin_system;

// Copies into a standard vector, so that EXPECT_EQ can compare a library list with a literal one
// and print both.
std::vector<unsigned> to_vector(const BaseList<unsigned>& l) {
    return std::vector<unsigned>(l.begin(), l.end());
}

// Takes the base class, so it serves a spin_system as well as the basespin_system pointers that
// clone returns.
std::vector<unsigned> nuclei_of(const quorvex::basespin_system& sys) {
    std::vector<unsigned> nuclei;
    for (unsigned k = 0; k < sys.spin_count(); ++k) nuclei.push_back(sys.spin_at(k).nucleus());
    return nuclei;
}

// 1H, 2H, 1H: state counts 2, 3, 2, so every place value differs from a power of two.
spin_system mixed_system() {
    spin_system sys(3, "1H");
    sys.isotope(1, quorvex::labeltonuc("2H"));
    return sys;
}

// The expected rows are the states of one spin raised to the power count: two 2H give 3 * 3 = 9,
// one 10B gives 7, and no spins give the empty product, 1.
struct ConstructionCase {
    int count;
    const char* label;
    unsigned rows;
    bool all_spin_half;
};

TEST(SpinSystem, DimensionIsTheProductOfStateCounts) {
    const ConstructionCase cases[] = {{3, "1H", 8, true},
                                      {0, "1H", 1, true},
                                      {2, "2H", 9, false},
                                      {1, "10B", 7, false},
                                      {7, "1H", 128, true}};
    for (const ConstructionCase& c : cases) {
        // The assertions below are shared by all the cases, so the trace tells which one failed.
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.label);
        const spin_system sys(c.count, c.label);
        EXPECT_EQ(static_cast<unsigned>(c.count), sys.spin_count());
        EXPECT_EQ(c.rows, sys.rows());
        EXPECT_EQ(c.rows, sys.cols());
        EXPECT_EQ(c.all_spin_half, sys.all_spin_half());
        EXPECT_TRUE(sys.is_diagonal_block());
        EXPECT_EQ(c.rows, sys.dim_range(0, sys.spin_count()));
    }
}

TEST(SpinSystem, ConstructionRefusesBadLabelsAndCounts) {
    // Labels are case-sensitive: "1H" is accepted, "1h" is not.
    EXPECT_QUORVEX_ERROR(spin_system(2, "1h"), InvalidParameter, "labeltonuc: unknown nucleus name");
    EXPECT_QUORVEX_ERROR(spin_system(-1, "1H"), InvalidParameter,
                         "Bad vector inititalise: list size<=0 or claim too small");
}

TEST(SpinSystem, SpinAtChecksThePosition) {
    const spin_system three(3, "1H");
    // Position 3 is one past the end. The message quotes the last valid position, which an empty
    // system does not have, hence the other wording below.
    EXPECT_QUORVEX_ERROR(three.spin_at(3), BadIndex,
                         "Bad spin index (requested element 3 when range is 0 to 2)");
    const spin_system none(0, "1H");
    EXPECT_QUORVEX_ERROR(none.spin_at(0), BadIndex,
                         "Bad spin index (requested element 0 when object is empty)");
}

TEST(SpinSystem, DimRangeMultipliesASubrange) {
    const spin_system sys = mixed_system();
    // The range is half-open, so equal bounds multiply nothing and give 1, while 0 to 2 covers
    // spins 0 and 1: 2 * 3 = 6.
    EXPECT_EQ(1u, sys.dim_range(0, 0));
    EXPECT_EQ(1u, sys.dim_range(2, 2));
    EXPECT_EQ(6u, sys.dim_range(0, 2));
    EXPECT_EQ(6u, sys.dim_range(1, 3));
    EXPECT_EQ(12u, sys.rows());
    // Reversed bounds are refused as a range, but an end that is too large is reported by the
    // first spin that does not exist: 3, not the bound 4.
    EXPECT_QUORVEX_ERROR(sys.dim_range(2, 1), BadIndex, "basespin_system::dim_range");
    EXPECT_QUORVEX_ERROR(sys.dim_range(0, 4), BadIndex,
                         "Bad spin index (requested element 3 when range is 0 to 2)");
}

// Decomposition and composition are inverse, digits stay below their radix,
// and spin 0 is the most significant digit.
TEST(SpinSystem, StateIndicesRoundTripThroughPerSpinStates) {
    const spin_system sys = mixed_system();
    List<unsigned> states(3, 0u);
    for (unsigned s = 0; s < sys.rows(); ++s) {
        sys.get_states(s, states);
        for (unsigned k = 0; k < 3; ++k) EXPECT_LT(states[k], sys.spin_at(k).states()) << "state " << s;
        // Each weight is the product of the state counts to its right: 3 * 2 = 6, then 2, then 1.
        // State 11 splits into 1, 2, 1, since 6 + 4 + 1 = 11.
        EXPECT_EQ(s, states[0] * 6 + states[1] * 2 + states[2]);
        EXPECT_EQ(s, sys.from_states(states));
    }
}

TEST(SpinSystem, StatesOfHandPickedIndices) {
    const spin_system deuterons(2, "2H");
    List<unsigned> two(2, 0u);
    // In radix 3, 5 = 1 * 3 + 2.
    deuterons.get_states(5, two);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<unsigned>{1, 2}), to_vector(two));
    EXPECT_EQ(5u, deuterons.from_states(List<unsigned>{1, 2}));

    const spin_system protons(3, "1H");
    List<unsigned> three(3, 0u);
    protons.get_states(5, three);
    EXPECT_EQ((std::vector<unsigned>{1, 0, 1}), to_vector(three));
    protons.get_states(13, three);  // taken modulo the dimension
    EXPECT_EQ((std::vector<unsigned>{1, 0, 1}), to_vector(three));
}

TEST(SpinSystem, StateListsMustMatchTheSpinCount) {
    const spin_system sys(3, "1H");
    // The sevens are markers: they must survive the refused call, which shows that the length is
    // checked before anything is written.
    List<unsigned> two{7, 7};
    EXPECT_QUORVEX_ERROR(sys.get_states(1, two), Mismatch, "get_states");
    EXPECT_EQ((std::vector<unsigned>{7, 7}), to_vector(two));
    EXPECT_QUORVEX_ERROR(sys.from_states(two), Mismatch, "from_states");
}

TEST(SpinSystem, IsotopeChangesOneSpinAndCloneRepeatsTheList) {
    spin_system sys(3, "1H");
    sys.isotope(2, 2);
    EXPECT_EQ((std::vector<unsigned>{1, 1, 2}), nuclei_of(sys));
    // The whole list is repeated in order, not each spin in turn. The caller owns the returned
    // object.
    const std::unique_ptr<quorvex::basespin_system> doubled(sys.clone(2));
    EXPECT_EQ((std::vector<unsigned>{1, 1, 2, 1, 1, 2}), nuclei_of(*doubled));
    // 64 is 2 to the 6th, so nucleus number 2 has two states, just as number 1 does.
    EXPECT_EQ(64u, doubled->rows());
    EXPECT_QUORVEX_ERROR(sys.clone(0), InvalidParameter, "replicator: zero count");
}

TEST(SpinSystem, CopiesAreIndependent) {
    spin_system original(2, "1H");
    const spin_system copy(original);
    const std::unique_ptr<quorvex::basespin_system> heap_copy(original.clone());
    // Both copies exist by now, so storage shared with the original would show up as a changed
    // first nucleus in them.
    original.isotope(0, 2);
    EXPECT_EQ((std::vector<unsigned>{2, 1}), nuclei_of(original));
    EXPECT_EQ((std::vector<unsigned>{1, 1}), nuclei_of(copy));
    EXPECT_EQ((std::vector<unsigned>{1, 1}), nuclei_of(*heap_copy));
}

TEST(SpinSystem, IsotopeRefusesBadPositionsAndNuclei) {
    spin_system sys(3, "1H");
    EXPECT_QUORVEX_ERROR(sys.isotope(0, 0), InvalidParameter, "Bad nucleus number");
    EXPECT_QUORVEX_ERROR(sys.isotope(1, 114), InvalidParameter, "Bad nucleus number");
    EXPECT_QUORVEX_ERROR(sys.isotope(3, 2), BadIndex,
                         "Bad spin index (requested element 3 when range is 0 to 2)");
    // The refused calls must leave each spin as it was.
    EXPECT_EQ((std::vector<unsigned>{1, 1, 1}), nuclei_of(sys));
}

TEST(Permutation, TextAndListFormsAgree) {
    EXPECT_EQ((std::vector<unsigned>{2, 0, 1}), to_vector(Permutation("201").indices()));
    EXPECT_EQ(to_vector(Permutation(List<unsigned>{2, 0, 1}).indices()),
              to_vector(Permutation("201").indices()));
    EXPECT_TRUE(Permutation("").is_identity());
    EXPECT_TRUE(Permutation().is_identity());
}

TEST(Permutation, RefusesInvalidPermutations) {
    // In turn: a repeated index, an index too large for two entries, and an index too large for
    // one entry.
    for (const List<unsigned>& bad : {List<unsigned>{0, 0}, List<unsigned>{0, 2}, List<unsigned>{1}})
        EXPECT_QUORVEX_ERROR(Permutation{bad}, Failed, "Invalid permutation vector");
    // Text made of digits parses, so it fails later, in the same check as a list. The strings
    // below hold a character that is not a digit and fail with another error class.
    EXPECT_QUORVEX_ERROR(Permutation("00"), Failed, "Invalid permutation vector");
    for (const char* bad : {"1a0", "1 0", "-1"})
        EXPECT_QUORVEX_ERROR(Permutation{bad}, InvalidParameter, "Permutation()");
}

TEST(Permutation, ApplyReadsSourceAtThePermutedPositions) {
    List<unsigned> src{10, 20, 30};
    List<unsigned> dest(3, 0u);
    // Entry i of the result is src[p[i]]: with p = 2, 0, 1 the first entry is src[2] = 30, then
    // src[0] = 10 and src[1] = 20.
    Permutation("201").apply<unsigned>(dest, src);
    EXPECT_EQ((std::vector<unsigned>{30, 10, 20}), to_vector(dest));
    Permutation().apply<unsigned>(dest, src);
    EXPECT_EQ((std::vector<unsigned>{10, 20, 30}), to_vector(dest));
}

TEST(Permutation, ApplyRefusesBadOperands) {
    List<unsigned> three{1, 2, 3}, two{1, 2}, empty;
    const Permutation swap01("10"), identity;
    // The lengths differ here too, but the empty source is what gets reported.
    EXPECT_QUORVEX_ERROR(swap01.apply<unsigned>(two, empty), Undefined, "Permutation::apply");
    EXPECT_QUORVEX_ERROR(swap01.apply<unsigned>(three, two), Mismatch, "Permutation::apply");
    EXPECT_QUORVEX_ERROR(swap01.apply<unsigned>(two, three), Mismatch, "Permutation::apply");
    // The identity reports a length mismatch with the text of list assignment, not that of apply.
    EXPECT_QUORVEX_ERROR(identity.apply<unsigned>(three, two), Mismatch, "BaseList::=");
    // Permuting in place would overwrite entries still to be read: 1, 2 would become 2, 2.
    EXPECT_QUORVEX_ERROR(swap01.apply<unsigned>(two, two), ArgumentClash, "Permutation::apply");
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3}), to_vector(three));
    EXPECT_EQ((std::vector<unsigned>{1, 2}), to_vector(two));
}

TEST(Permutation, ExchangingTwoProtonsSwapsTheMixedStates) {
    const spin_system sys(2, "1H");
    // State 1 has the digits 0, 1; exchanged they are 1, 0, which is state 2.
    EXPECT_EQ(2u, sys.permute_state(1, Permutation("10")));
    List<unsigned> map(4, 0u);
    sys.permutation_vectorH(map, Permutation("10"));
    EXPECT_EQ((std::vector<unsigned>{0, 2, 1, 3}), to_vector(map));
    // The map still holds the exchange, so this also checks that old entries are overwritten.
    sys.permutation_vectorH(map, Permutation());
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3}), to_vector(map));
}

// A cyclic permutation of three protons and its inverse undo each other state by state.
TEST(Permutation, StateMapOfTheInverseUndoesTheMap) {
    const spin_system sys(3, "1H");
    List<unsigned> forward(8, 0u), backward(8, 0u);
    sys.permutation_vectorH(forward, Permutation("201"));
    // "120" inverts "201": state 1, digits 0, 0, 1, goes forward to 1, 0, 0 = 4, and backward
    // takes 4 to 1 again.
    sys.permutation_vectorH(backward, Permutation("120"));
    for (unsigned s = 0; s < 8; ++s) EXPECT_EQ(s, backward[forward[s]]) << "state " << s;
    EXPECT_EQ(4u, forward[1]);  // spin 2 beta moves to spin 0
}

TEST(Permutation, StateMapRefusesWrongLengths) {
    const spin_system sys(2, "1H");
    // Two protons have four states, so three entries are too few; the nines must stay untouched.
    List<unsigned> short_map(3, 9u);
    EXPECT_QUORVEX_ERROR(sys.permutation_vectorH(short_map, Permutation()), Mismatch, "permutation_vectorH");
    EXPECT_EQ((std::vector<unsigned>{9, 9, 9}), to_vector(short_map));
    // Three indices cannot reorder two digits; the error carries the text of Permutation::apply.
    EXPECT_QUORVEX_ERROR(sys.permute_state(1, Permutation("210")), Mismatch, "Permutation::apply");
}

}  // namespace
