/*
 * Checks how StaticSpectrumED lists the transitions of an observed operator as pairs of amplitude
 * and frequency. set_H stores the eigenvalues and marks the object as altered, observe takes the
 * operator into the eigenbasis and starts the enumeration, and next hands out one transition per
 * call until it returns false. An enumeration under way is invalid after set_H, and reset or
 * observe has to start it again. Small diagonal Hamiltonians keep the eigenbasis trivial, so the
 * expected values can be worked out by hand.
 */
#include "quorvex/spectrum/static_spectrum.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/quorvex/base/expect_error.h"

namespace quorvex {
namespace {

using test::error;
using test::raises;

constexpr const char* kAltered = "Object has been altered during operation!";
// A forbidden transition's residue: tiny, but not exactly zero.
constexpr double kTiny = 1e-10;

struct Transition {
    double amplitude;
    double frequency;
    // Exact comparison works because the inputs are mostly small binary fractions and the tiny
    // residue is computed the same way on both sides.
    bool operator==(const Transition& o) const {
        return amplitude == o.amplitude && frequency == o.frequency;
    }
};

std::ostream& operator<<(std::ostream& os, const Transition& t) {
    return os << "(" << t.amplitude << " at " << t.frequency << ")";
}

// Continues from wherever the enumeration stands and uses it up. A second call yields nothing
// unless reset or observe comes between.
std::vector<Transition> drain(SpectrumIterator<double>& it) {
    std::vector<Transition> all;
    Transition t{};
    while (it.next(t.amplitude, t.frequency)) all.push_back(t);
    return all;
}

Matrix<double> diagonal(std::initializer_list<double> items) {
    const int n = static_cast<int>(items.size());
    Matrix<double> m(n, n, 0.0);
    int k = 0;
    for (double x : items) {
        m(k, k) = x;
        ++k;
    }
    return m;
}

// Relies on row-by-row storage: items go straight into the matrix memory in the order written.
// Their count must be a multiple of rows, since the column count is an integer quotient and the
// copy writes each item.
Matrix<complex> from_rows(int rows, std::initializer_list<complex> items) {
    Matrix<complex> m;
    m.create(rows, static_cast<int>(items.size()) / rows);
    std::copy(items.begin(), items.end(), m.vector());
    return m;
}

// H = diag(3, 1, 2) keeps the identity as eigenbasis and its eigenvalues in
// place, so amplitudes are |D(i, j)|² and frequencies differences of 3, 1, 2.
class ThreeLevels : public ::testing::Test {
  protected:
    void SetUp() override {
        spectrum.set_H(diagonal({3.0, 1.0, 2.0}));
        spectrum.observe(D);
    }

    // Must stay above D, whose initializer uses it: members are initialized in the order of
    // declaration.
    const complex i_ = complex(0.0, 1.0);
    // Diagonal |.|²: 2, 0, 0.25, folded into (0, 0) as 2.25.
    const Matrix<complex> D = from_rows(3, {complex(1.0, 1.0), 0.0, 2.0,  //
                                            0.0, 0.0, kTiny,              //
                                            3.0 * i_, 0.0, 0.5});
    StaticSpectrumED spectrum;
    // Column by column, zeros skipped, tiny residues kept.
    const std::vector<Transition> all = {
        {2.25, 0.0}, {9.0, 2.0 - 3.0}, {4.0, 3.0 - 2.0}, {kTiny * kTiny, 1.0 - 2.0}};
};

// Column 0 gives (0, 0) and (2, 0), column 1 is zero throughout, and column 2 gives (0, 2) and (1,
// 2). The folding has moved the 0.25 of (2, 2) into (0, 0), so (2, 2) is now an exact zero and is
// skipped too.
TEST_F(ThreeLevels, EnumeratesColumnByColumnSkippingExactZeros) {
    EXPECT_EQ(drain(spectrum), all);
    double a = 0.0, f = 0.0;
    EXPECT_FALSE(spectrum.next(a, f)) << "an exhausted enumeration stays exhausted";
}

TEST_F(ThreeLevels, NextTransitionAlsoTellsRowAndColumn) {
    // (0,0) the folded diagonal, then (2,0), (0,2), (1,2): row state minus column state.
    const int rows[] = {0, 2, 0, 1}, cols[] = {0, 0, 2, 2};
    Transition t{};
    int row = -1, col = -1;
    for (std::size_t k = 0; k < all.size(); ++k) {
        ASSERT_TRUE(spectrum.next_transition(t.amplitude, t.frequency, row, col)) << k;
        EXPECT_EQ(t, all[k]);
        EXPECT_EQ(row, rows[k]);
        EXPECT_EQ(col, cols[k]);
    }
    EXPECT_FALSE(spectrum.next_transition(t.amplitude, t.frequency, row, col));
}

TEST_F(ThreeLevels, SetHDuringAnEnumerationFailsUntilRestarted) {
    double a = 0.0, f = 0.0;
    ASSERT_TRUE(spectrum.next(a, f));
    // The same Hamiltonian again still counts as a change: the call itself invalidates the
    // enumeration, not a difference in values.
    spectrum.set_H(diagonal({3.0, 1.0, 2.0}));
    EXPECT_TRUE(raises([&] { spectrum.next(a, f); }, error<Failed>(kAltered)));
    EXPECT_TRUE(raises([&] { spectrum.next(a, f); }, error<Failed>(kAltered)));
    spectrum.reset();
    EXPECT_EQ(drain(spectrum), all);

    spectrum.reset();
    ASSERT_TRUE(spectrum.next(a, f));
    spectrum.set_H(diagonal({3.0, 1.0, 2.0}));
    spectrum.observe(D);
    EXPECT_EQ(drain(spectrum), all);
}

TEST_F(ThreeLevels, AFailingObserveLeavesTheEnumerationWhereItWas) {
    double a = 0.0, f = 0.0;
    ASSERT_TRUE(spectrum.next(a, f));
    // The 2x2 operator fails in the first product, before the stored amplitudes or the position
    // are touched, so the three remaining transitions still follow.
    EXPECT_TRUE(raises([&] { spectrum.observe(Matrix<complex>(2, 2, complex())); },
                       error<Mismatch>("transpose_multiply (3x3 matrix vs. 2x2)", "transpose_multiply")));
    EXPECT_EQ(drain(spectrum), std::vector<Transition>(all.begin() + 1, all.end()));
}

struct WindowCase {
    const char* name;
    double min, max, larmor;
    std::vector<Transition> expected;
};

TEST_F(ThreeLevels, TheWindowIsStrictAndShiftsByTheLarmorOffset) {
    // The window tests the frequency before the Larmor offset is subtracted. In the first case the
    // line at +1 would become 0.75 and lie inside if the shift came first, yet it is left out.
    // Equal bounds switch off the offset along with the window, so the last case expects unshifted
    // frequencies despite larmor = 100.
    const WindowCase cases[] = {
        {"bounds on ±1 exclude ±1", -1.0, 1.0, 0.25, {{2.25, -0.25}}},
        {"open around −1 and 0", -1.5, 0.5, 0.25, {{2.25, -0.25}, {9.0, -1.25}, {kTiny * kTiny, -1.25}}},
        {"nothing inside", 5.0, 6.0, 0.0, {}},
        {"equal bounds mean no window", 4.0, 4.0, 100.0, all},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        spectrum.window_min = c.min;
        spectrum.window_max = c.max;
        spectrum.larmor = c.larmor;
        spectrum.reset();
        EXPECT_EQ(drain(spectrum), c.expected);
    }
}

// ---------------------------------------------------------------------------

TEST(StaticSpectrumED, ANewObjectHasNothingToEnumerate) {
    StaticSpectrumED spectrum;
    EXPECT_TRUE(spectrum.row_first);
    EXPECT_FALSE(spectrum.column_first);
    EXPECT_FALSE(spectrum.altered);
    EXPECT_TRUE(drain(spectrum).empty());
    spectrum.set_H(diagonal({1.0, 2.0}));
    EXPECT_TRUE(spectrum.altered);
    EXPECT_TRUE(drain(spectrum).empty()) << "nothing was under way, so nothing fails";
}

TEST(StaticSpectrumED, OneStateGivesOneTransitionAtZero) {
    StaticSpectrumED spectrum;
    spectrum.set_H(Matrix<double>(1, 1, 42.0));
    EXPECT_EQ(spectrum.first.transform_kind, InhomoStash::kNoTransform);
    spectrum.observe(from_rows(1, {complex(3.0, 4.0)}));
    EXPECT_EQ(drain(spectrum), (std::vector<Transition>{{25.0, 0.0}}));
    // A zero amplitude is skipped even when it is the sole, folded diagonal element.
    spectrum.observe(from_rows(1, {complex()}));
    EXPECT_TRUE(drain(spectrum).empty());
}

TEST(StaticSpectrumED, NoStatesGiveNoTransitions) {
    StaticSpectrumED spectrum;
    spectrum.set_H(Matrix<double>());
    // An order-zero store has no transformation, so the 2x2 operator meets no shape it must fit
    // and observe returns normally.
    spectrum.observe(from_rows(2, {1.0, 1.0, 1.0, 1.0}));
    EXPECT_TRUE(drain(spectrum).empty());
    EXPECT_TRUE(spectrum.altered) << "a reset without stores leaves the flag";
}

TEST(StaticSpectrumED, AnIsolatedSpinAbsorbsAtItsZeemanFrequency) {
    // H = ν·Iz with F+ = |α><β|: one transition, from β (row) to α (column), at +ν.
    const double nu = 100.0;
    StaticSpectrumED spectrum;
    spectrum.set_H(diagonal({nu / 2, -nu / 2}));
    // The single 1 stands at (0, 1), so the frequency is 50 − (−50) = +100.
    spectrum.observe(from_rows(2, {0.0, 1.0, 0.0, 0.0}));
    EXPECT_EQ(drain(spectrum), (std::vector<Transition>{{1.0, nu}}));
}

TEST(StaticSpectrumED, AnOffDiagonalBlockPairsRowAndColumnFrequencies) {
    StaticSpectrumED spectrum;
    // Filling the stores separately makes a block between two sets of states: first supplies the
    // rows and second the columns, so the operator must be 1x3.
    spectrum.first.set_H(Matrix<double>(1, 1, 5.0));
    spectrum.second.set_H(diagonal({3.0, 1.0, 2.0}));
    // Not a diagonal block: nothing is folded, (0, 0) keeps its own amplitude.
    spectrum.observe(from_rows(1, {1.0, complex(0.0, 2.0), 0.0}));
    EXPECT_EQ(drain(spectrum), (std::vector<Transition>{{1.0, 5.0 - 3.0}, {4.0, 5.0 - 1.0}}));
}

TEST(StaticSpectrumED, ResetWithoutObservedAmplitudesHasNothingToEnumerate) {
    StaticSpectrumED spectrum;
    spectrum.set_H(diagonal({1.0, 2.0}));
    spectrum.reset();
    EXPECT_FALSE(spectrum.altered);
    EXPECT_TRUE(drain(spectrum).empty());
}

TEST(StaticSpectrumED, ObserveRefusesWhatCannotBeFolded) {
    StaticSpectrumED spectrum;
    // Order one brings no transformation, so the 1x2 operator reaches the folding unchanged and
    // fails in the trace there, not in a matrix product.
    spectrum.set_H(Matrix<double>(1, 1, 1.0));
    EXPECT_TRUE(
        raises([&] { spectrum.observe(Matrix<complex>(1, 2, complex())); }, error<NotSquare>("trace")));
    EXPECT_TRUE(raises([&] { spectrum.observe(Matrix<complex>()); }, error<Undefined>("issquare")));
}

TEST(StaticSpectrumED, ResetRefusesPropagatorsWithoutFrequencies) {
    StaticSpectrumED spectrum;
    // Written directly into the store, because set_H would supply frequencies too.
    spectrum.first.propagators.create(2, 2, complex());
    spectrum.second.set_H(diagonal({1.0, 2.0}));
    spectrum.amplitudes.create(2, 2, 1.0);
    EXPECT_TRUE(raises([&] { spectrum.reset(); }, error<Undefined>("Matrix<T>::row")));
    // The position already has its row count when the missing frequencies raise the error. Reset
    // has then changed part of the state, and next must still report nothing.
    EXPECT_EQ(spectrum.position.rows, 2);
    EXPECT_TRUE(drain(spectrum).empty()) << "a failed reset leaves nothing to enumerate";
}

}  // namespace
}  // namespace quorvex
