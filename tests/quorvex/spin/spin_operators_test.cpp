#include "quorvex/spin/spin_operators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "quorvex/base/products.h"
#include "spin_test_support.h"

namespace {

using quorvex::complex;
using quorvex::List;
using quorvex::Matrix;
using quorvex::spin_system;
using spin_test::lists_near;
using spin_test::matrices_near;
using spin_test::op;
using spin_test::product;
using spin_test::real_matrix;

// Read during static initialisation, possibly before the library's own
// initialisers have run: the cached matrices must already be usable.
const Matrix<complex> early_ix = quorvex::spinhalfop('x');

// x·a + y·b, item by item.
Matrix<complex> combine(complex x, const Matrix<complex>& a, complex y, const Matrix<complex>& b) {
    Matrix<complex> d(static_cast<int>(a.rows()), static_cast<int>(a.cols()), complex());
    for (unsigned i = 0; i < a.rows(); ++i)
        for (unsigned j = 0; j < a.cols(); ++j) d(i, j) = x * a(i, j) + y * b(i, j);
    return d;
}

Matrix<complex> scaled_identity(int n, double x) {
    Matrix<complex> d;
    d.identity(n);
    d *= x;
    return d;
}

const complex kI(0.0, 1.0);

struct HalfCase {
    char op;
    std::vector<complex> items;
};

TEST(Spinhalfop, CachedMatricesHoldTheSpinHalfOperators) {
    const complex i_half(0.0, 0.5);
    const HalfCase cases[] = {
        {'i', {1, 0, 0, 1}},
        {'a', {1, 0, 0, 0}},
        {'b', {0, 0, 0, 1}},
        {'x', {0, 0.5, 0.5, 0}},
        {'y', {0, -i_half, i_half, 0}},
        {'z', {0.5, 0, 0, -0.5}},
        {'+', {0, 1, 0, 0}},
        {'-', {0, 0, 1, 0}},
    };
    for (const HalfCase& c : cases) {
        SCOPED_TRACE(c.op);
        const Matrix<complex>& m = quorvex::spinhalfop(c.op);
        ASSERT_EQ(2u, m.rows());
        ASSERT_EQ(2u, m.cols());
        for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(c.items[k], m(k / 2, k % 2)) << "item " << k;
    }
    for (char upper : {'I', 'A', 'B', 'X', 'Y', 'Z'})
        EXPECT_EQ(&quorvex::spinhalfop(static_cast<char>(upper - 'A' + 'a')), &quorvex::spinhalfop(upper));
    EXPECT_EQ(&quorvex::spinhalfop('z'), &quorvex::spinhalfop('c'));
    EXPECT_EQ(&quorvex::spinhalfop('z'), &quorvex::spinhalfop('C'));
    EXPECT_TRUE(matrices_near(quorvex::spinhalfop('x'), early_ix));
}

struct SpinopCase {
    int states;
    char op;
    double coeff;
    Matrix<complex> expected;
};

TEST(Spinop, HandComputedMatrices) {
    const double r2 = std::sqrt(2.0);
    const SpinopCase cases[] = {
        {2, '+', 1, real_matrix(2, {0, 1, 0, 0})},
        {2, 'X', 2, real_matrix(2, {0, 1, 1, 0})},
        {3, '+', 1, real_matrix(3, {0, r2, 0, 0, 0, r2, 0, 0, 0})},
        {3, 'z', 1, real_matrix(3, {1, 0, 0, 0, 0, 0, 0, 0, -1})},
        {3, 'i', 2, real_matrix(3, {2, 0, 0, 0, 2, 0, 0, 0, 2})},
        {4, 'c', 1, real_matrix(4, {0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -0.5, 0, 0, 0, 0, 0})},
        {4, 'c', 2, real_matrix(4, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0})},
        {4, '-', 1,
         real_matrix(4, {0, 0, 0, 0, std::sqrt(3.0), 0, 0, 0, 0, 2, 0, 0, 0, 0, std::sqrt(3.0), 0})},
        {1, 'i', 3, real_matrix(1, {3})},
    };
    for (const SpinopCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.states << " states, '" << c.op << "' x " << c.coeff);
        EXPECT_TRUE(matrices_near(c.expected, op(c.states, c.op, c.coeff)));
    }
}

// The angular-momentum algebra, for spins 1/2 to 7/2.
class SpinAlgebra : public testing::TestWithParam<int> {};

TEST_P(SpinAlgebra, CommutatorOfIxAndIyIsIIz) {
    const int d = GetParam();
    const Matrix<complex> ix = op(d, 'x'), iy = op(d, 'y');
    const Matrix<complex> commutator = combine(1, product(ix, iy), -1, product(iy, ix));
    EXPECT_TRUE(matrices_near(combine(kI, op(d, 'z'), 0, op(d, 'z')), commutator));
}

TEST_P(SpinAlgebra, SquaredMagnitudeIsIIPlusOne) {
    const int d = GetParam();
    const double I = 0.5 * (d - 1);
    Matrix<complex> square = product(op(d, 'x'), op(d, 'x'));
    square += product(op(d, 'y'), op(d, 'y'));
    square += product(op(d, 'z'), op(d, 'z'));
    EXPECT_TRUE(matrices_near(scaled_identity(d, I * (I + 1)), square));
}

TEST_P(SpinAlgebra, LadderOperatorsAreIxPlusMinusIIy) {
    const int d = GetParam();
    EXPECT_TRUE(matrices_near(combine(1, op(d, 'x'), kI, op(d, 'y')), op(d, '+')));
    EXPECT_TRUE(matrices_near(combine(1, op(d, 'x'), -1.0 * kI, op(d, 'y')), op(d, '-')));
}

// zspinop is the diagonal of Iz; `c` is Iz cut down to the two states of
// z component ±1/2.
TEST_P(SpinAlgebra, ZListAndCentralTransitionFollowTheZMatrix) {
    const int d = GetParam();
    List<double> z;
    quorvex::zspinop(z, d, 2.0);
    const Matrix<complex> iz = op(d, 'z', 2.0);
    ASSERT_EQ(static_cast<unsigned>(d), z.size());
    for (int m = 0; m < d; ++m) EXPECT_EQ(iz(m, m).re, z[m]) << "state " << m;
    if (d % 2 != 0) return;
    Matrix<complex> central = iz;
    for (int m = 0; m < d; ++m)
        if (std::fabs(z[m]) != 1.0) central(m, m) = 0.0;
    EXPECT_TRUE(matrices_near(central, op(d, 'c', 2.0)));
}

INSTANTIATE_TEST_SUITE_P(HalfToSevenHalves, SpinAlgebra, testing::Range(2, 9),
                         [](const testing::TestParamInfo<int>& c) {
                             return std::to_string(c.param) + "states";
                         });

TEST(Zspinop, ListsTheZComponentsFromTheTop) {
    List<double> z{9.0};
    quorvex::zspinop(z, 4, 1.0);
    EXPECT_TRUE(lists_near(List<double>{1.5, 0.5, -0.5, -1.5}, z));
    quorvex::zspinop(z, 0, 1.0);
    EXPECT_EQ(0u, z.size());
    EXPECT_QUORVEX_ERROR(quorvex::zspinop(z, -1, 1.0), InvalidParameter, "zspinop");
}

struct SpinopError {
    int states;
    char op;
    bool failed;  // Failed rather than InvalidParameter
    const char* message;
};

TEST(Spinop, RefusesOperatorsTheSpinDoesNotHave) {
    const SpinopError cases[] = {
        {2, 'q', false, "spinhalfop: invalid operator type"},
        {2, 'Q', false, "spinhalfop: invalid operator type"},
        {3, 'a', false, "spinop"},
        {4, 'b', false, "spinop"},
        {0, 'i', false, "spinop"},
        {-3, 'z', false, "spinop"},
        {1, 'z', true, "Only operator for spin=0 is 'i'"},
        {1, 'A', true, "Only operator for spin=0 is 'i'"},
        {3, 'c', true, "'c' only valid for half-integer nuclei"},
        {3, 'Z', false, "spinop: invalid operator"},
        {4, 'q', false, "spinop: invalid operator"},
    };
    for (const SpinopError& c : cases) {
        SCOPED_TRACE(testing::Message() << c.states << " states, '" << c.op << "'");
        Matrix<complex> dest = real_matrix(2, {1, 2, 3, 4});
        if (c.failed) {
            EXPECT_QUORVEX_ERROR(quorvex::spinop(dest, c.states, c.op, 1.0), Failed, c.message);
        } else {
            EXPECT_QUORVEX_ERROR(quorvex::spinop(dest, c.states, c.op, 1.0), InvalidParameter, c.message);
        }
        EXPECT_TRUE(matrices_near(real_matrix(2, {1, 2, 3, 4}), dest));
    }
    EXPECT_QUORVEX_ERROR(quorvex::spinhalfop('q'), InvalidParameter, "spinhalfop: invalid operator type");
}

TEST(SpinZdiagonal, TwoProtonsByHand) {
    const spin_system sys(2, "1H");
    EXPECT_TRUE(lists_near(List<double>{0.5, 0.5, -0.5, -0.5}, quorvex::spin_zdiagonal(sys, 0)));
    EXPECT_TRUE(lists_near(List<double>{0.5, -0.5, 0.5, -0.5}, quorvex::spin_zdiagonal(sys, 1)));
    EXPECT_QUORVEX_ERROR(quorvex::spin_zdiagonal(sys, 2), BadIndex,
                         "Bad spin index (requested element 2 when range is 0 to 1)");
}

// What the simulation driver relies on, for every proton count it offers.
TEST(SpinZdiagonal, ProtonZComponentFollowsTheBitOfThatSpin) {
    for (unsigned n = 1; n <= 7; ++n) {
        const spin_system sys(static_cast<int>(n), "1H");
        for (unsigned k = 0; k < n; ++k) {
            const List<double> z = quorvex::spin_zdiagonal(sys, k);
            const unsigned place = 1u << (n - 1 - k);
            ASSERT_EQ(sys.rows(), z.size());
            for (unsigned s = 0; s < z.size(); ++s)
                ASSERT_EQ((s & place) ? -0.5 : 0.5, z[s]) << n << " spins, spin " << k << ", state " << s;
        }
    }
}

TEST(TotalSpinop, RaisingOperatorOfThreeProtons) {
    const spin_system sys(3, "1H");
    const Matrix<complex> fplus = quorvex::total_spinop(sys, quorvex::labeltonuc("1H"), '+');
    Matrix<complex> expected(8, 8, complex());
    const unsigned ones[][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                                {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
    for (const auto& at : ones) expected(at[0], at[1]) = 1.0;
    EXPECT_TRUE(matrices_near(expected, fplus));
    EXPECT_TRUE(matrices_near(Matrix<complex>(8, 8, complex()), quorvex::total_spinop(sys, 2, '+')));
}

// F+ connects s to s + P_k exactly when spin k is α in s, for 1 to 7 protons.
TEST(TotalSpinop, ProtonRaisingOperatorFlipsOneAlphaSpin) {
    for (unsigned n = 1; n <= 7; ++n) {
        const spin_system sys(static_cast<int>(n), "1H");
        const Matrix<complex> fplus = quorvex::total_spinop(sys, 1, '+');
        const unsigned dim = sys.rows();
        ASSERT_EQ(dim, fplus.rows());
        for (unsigned s = 0; s < dim; ++s)
            for (unsigned t = 0; t < dim; ++t) {
                const unsigned flipped = t ^ s;
                const bool one = t > s && (flipped & (flipped - 1)) == 0 && (s & flipped) == 0;
                ASSERT_EQ(complex(one ? 1.0 : 0.0), fplus(s, t))
                    << n << " spins, item (" << s << ", " << t << ")";
            }
    }
}

TEST(TotalSpinop, SelectsSpinsByNucleus) {
    spin_system sys(3, "1H");
    sys.isotope(1, quorvex::labeltonuc("13C"));
    const Matrix<complex> protons_z = quorvex::total_spinop(sys, 1, 'z');
    const List<double> expected = [&] {
        List<double> d = quorvex::spin_zdiagonal(sys, 0);
        const List<double> z2 = quorvex::spin_zdiagonal(sys, 2);
        for (unsigned s = 0; s < d.size(); ++s) d[s] += z2[s];
        return d;
    }();
    for (unsigned s = 0; s < 8; ++s) EXPECT_EQ(complex(expected[s]), protons_z(s, s)) << "state " << s;
    Matrix<complex> all;
    for (unsigned k = 0; k < 3; ++k) sys.mla_I(all, 1.0, k, 'x');
    EXPECT_TRUE(matrices_near(all, quorvex::total_spinop(sys, 0, 'x')));
}

TEST(IsotropicCouplingOp, TwoProtonsByHand) {
    const spin_system sys(2, "1H");
    const Matrix<complex> expected =
        real_matrix(4, {0.25, 0, 0, 0, 0, -0.25, 0.5, 0, 0, 0.5, -0.25, 0, 0, 0, 0, 0.25});
    EXPECT_TRUE(matrices_near(expected, quorvex::isotropic_coupling_op(sys, 1, 0)));
    EXPECT_TRUE(matrices_near(expected, quorvex::isotropic_coupling_op(sys, 0, 1)));
}

TEST(IsotropicCouplingOp, HeteronuclearPairKeepsOnlyTheSecularPart) {
    spin_system sys(2, "1H");
    sys.isotope(1, quorvex::labeltonuc("13C"));
    const Matrix<complex> expected =
        real_matrix(4, {0.25, 0, 0, 0, 0, -0.25, 0, 0, 0, 0, -0.25, 0, 0, 0, 0, 0.25});
    EXPECT_TRUE(matrices_near(expected, quorvex::isotropic_coupling_op(sys, 0, 1)));
}

// I_i·I_j is real symmetric, conserves the total z magnetisation and, for
// one nucleus, is Ix Ix + Iy Iy + Iz Iz; checked on seeded random systems.
TEST(IsotropicCouplingOp, PropertiesOnRandomSystems) {
    const unsigned nuclei[] = {1, 1, 2, 3, 7};  // 1H twice as likely; 13C, 2H, 7Li
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 12; ++trial) {
        const int n = 2 + trial % 2;
        spin_system sys(n, "1H");
        for (int k = 0; k < n; ++k) sys.isotope(k, nuclei[rng() % 5]);
        const Matrix<complex> fz = quorvex::total_spinop(sys, 0, 'z');
        for (unsigned i = 0; i < sys.spin_count(); ++i)
            for (unsigned j = 0; j < sys.spin_count(); ++j) {
                if (i == j) continue;
                SCOPED_TRACE(testing::Message() << "trial " << trial << ", spins " << i << ", " << j);
                const Matrix<complex> c = quorvex::isotropic_coupling_op(sys, i, j);
                Matrix<complex> transposed = c;
                for (unsigned s = 0; s < c.rows(); ++s)
                    for (unsigned t = 0; t < c.cols(); ++t) {
                        transposed(s, t) = c(t, s);
                        EXPECT_EQ(0.0, c(s, t).im);
                    }
                EXPECT_TRUE(matrices_near(c, transposed));
                EXPECT_TRUE(matrices_near(product(c, fz), product(fz, c)));
                if (sys.spin_at(i).nucleus() != sys.spin_at(j).nucleus()) continue;
                Matrix<complex> dot;
                for (char axis : {'x', 'y', 'z'}) sys.mla_I(dot, 1.0, i, axis, j, axis);
                EXPECT_TRUE(matrices_near(dot, c));
            }
    }
}

}  // namespace
