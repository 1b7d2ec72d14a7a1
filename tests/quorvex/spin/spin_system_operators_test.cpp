// The embedding of single-spin operators and the multiply-add builders of
// spin_system, checked against explicit Kronecker products.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "quorvex/base/kronecker.h"
#include "quorvex/base/products.h"
#include "quorvex/spin/spin_operators.h"
#include "quorvex/spin/spin_system.h"
#include "spin_test_support.h"

namespace {

using quorvex::BaseList;
using quorvex::complex;
using quorvex::List;
using quorvex::Matrix;
using quorvex::spin_system;
using spin_test::lists_near;
using spin_test::matrices_near;
using spin_test::op;
using spin_test::product;
using spin_test::real_matrix;

List<char> chars(const std::string& text) {
    List<char> l;
    for (char c : text) l.push_back(c);
    return l;
}

// coeff·⊗_k op_k, spelt out factor by factor.
Matrix<complex> explicit_kronecker(const spin_system& sys, const std::string& ops, double coeff) {
    Matrix<complex> r;
    for (unsigned k = 0; k < sys.spin_count(); ++k)
        r = quorvex::kronecker(r, op(sys.spin_at(k).states(), ops[k]));
    r *= coeff;
    return r;
}

Matrix<complex> diagonal_of(const BaseList<double>& d) {
    return quorvex::diagonal_matrix(d);
}

// Seeded random systems of two or three spins among 1H, 13C, 2H, 7Li, with
// operator characters each spin has.
class RandomSystems : public testing::Test {
  protected:
    spin_system next_system() {
        const unsigned nuclei[] = {1, 2, 3, 7};
        const int n = 2 + static_cast<int>(rng_() % 2);
        spin_system sys(n, "1H");
        for (int k = 0; k < n; ++k) sys.isotope(k, nuclei[rng_() % 4]);
        return sys;
    }
    char next_op(unsigned states) {
        const std::string allowed = states == 2 ? "ixyz+-abcIXYZ" : states % 2 == 0 ? "ixyz+-c" : "ixyz+-";
        return allowed[rng_() % allowed.size()];
    }
    std::string next_ops(const spin_system& sys) {
        std::string ops;
        for (unsigned k = 0; k < sys.spin_count(); ++k) ops += next_op(sys.spin_at(k).states());
        return ops;
    }
    double next_coeff() { return std::uniform_real_distribution<double>(-2.0, 2.0)(rng_); }
    // Identity everywhere but `op` at position k.
    static std::string single(const spin_system& sys, unsigned k, char c) {
        std::string ops(sys.spin_count(), 'i');
        ops[k] = c;
        return ops;
    }

    std::mt19937 rng_{7421};
};

TEST_F(RandomSystems, ProductFromPerSpinListEqualsExplicitKronecker) {
    for (int trial = 0; trial < 40; ++trial) {
        const spin_system sys = next_system();
        const std::string ops = next_ops(sys);
        const double coeff = next_coeff();
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", ops " << ops);
        Matrix<complex> fresh;
        sys.mla_I(fresh, coeff, chars(ops));
        EXPECT_TRUE(matrices_near(explicit_kronecker(sys, ops, coeff), fresh));

        Matrix<complex> accumulated = explicit_kronecker(sys, next_ops(sys), 1.0);
        Matrix<complex> expected = accumulated;
        expected += explicit_kronecker(sys, ops, coeff);
        sys.mla_I(accumulated, coeff, chars(ops));
        EXPECT_TRUE(matrices_near(expected, accumulated));
    }
}

// The single-spin, two-spin and several-on-one-spin forms against the list form.
TEST_F(RandomSystems, EmbeddedFormsAgreeWithThePerSpinList) {
    for (int trial = 0; trial < 30; ++trial) {
        const spin_system sys = next_system();
        const unsigned k = rng_() % sys.spin_count(), l = (k + 1) % sys.spin_count();
        const unsigned dk = sys.spin_at(k).states();
        const char a = next_op(dk), b = next_op(sys.spin_at(l).states()), z = (trial % 3 == 0) ? 'z' : a;
        const double coeff = next_coeff();
        SCOPED_TRACE(testing::Message()
                     << "trial " << trial << ", spins " << k << ", " << l << ": " << z << b);

        Matrix<complex> one;
        sys.mla_I(one, coeff, k, z);
        EXPECT_TRUE(matrices_near(explicit_kronecker(sys, single(sys, k, z), coeff), one));

        std::string both = single(sys, k, a);
        both[l] = b;
        Matrix<complex> two;
        sys.mla_I(two, coeff, k, a, l, b);
        EXPECT_TRUE(matrices_near(explicit_kronecker(sys, both, coeff), two));

        const char c = next_op(dk);
        Matrix<complex> same;
        sys.mla_I(same, coeff, k, a, k, c);
        const Matrix<complex> ka = explicit_kronecker(sys, single(sys, k, a), 1.0);
        Matrix<complex> expected = product(ka, explicit_kronecker(sys, single(sys, k, c), coeff));
        EXPECT_TRUE(matrices_near(expected, same));
    }
}

TEST_F(RandomSystems, ZDiagonalsAreTheDiagonalsOfTheZOperators) {
    for (int trial = 0; trial < 20; ++trial) {
        const spin_system sys = next_system();
        const unsigned k = rng_() % sys.spin_count(), l = rng_() % sys.spin_count();
        const double coeff = next_coeff();
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", spins " << k << ", " << l);
        List<double> start(static_cast<int>(sys.rows()), 0.0);
        for (unsigned s = 0; s < start.size(); ++s) start[s] = 0.125 * s;

        List<double> z = start;
        sys.mla_zdiag(z, coeff, k);
        Matrix<complex> expected = diagonal_of(start);
        sys.mla_I(expected, coeff, k, 'z');
        EXPECT_TRUE(matrices_near(expected, diagonal_of(z)));

        List<double> zz = start;
        sys.mla_zzdiag(zz, coeff, k, l);
        expected = diagonal_of(start);
        sys.mla_I(expected, coeff, k, 'z', l, 'z');
        EXPECT_TRUE(matrices_near(expected, diagonal_of(zz)));
    }
}

// The direct embedding against 1_before ⊗ op ⊗ 1_after built from Kronecker products.
TEST(Expandop, EqualsKroneckerProductWithIdentities) {
    spin_system sys(3, "1H");
    sys.isotope(1, quorvex::labeltonuc("2H"));
    const unsigned before[] = {1, 2, 6}, after[] = {6, 2, 1};
    for (unsigned k = 0; k < 3; ++k) {
        const Matrix<complex> single = op(sys.spin_at(k).states(), 'y', 0.7);
        Matrix<complex> expected = single;
        if (after[k] > 1) expected = quorvex::kronecker(expected, static_cast<int>(after[k]));
        if (before[k] > 1) expected = quorvex::kronecker(static_cast<int>(before[k]), expected);
        Matrix<complex> full;
        sys.expandop(full, k, single);
        EXPECT_TRUE(matrices_near(expected, full)) << "spin " << k;
        Matrix<complex> in_place = single;
        sys.expandop(in_place, k, in_place);
        EXPECT_TRUE(matrices_near(expected, in_place)) << "spin " << k << ", op is dest";

        List<double> diag(static_cast<int>(sys.rows()), 1.0);
        List<double> single_diag(static_cast<int>(single.rows()), 0.0);
        for (unsigned m = 0; m < single_diag.size(); ++m) single_diag[m] = 1.0 + m;
        sys.mla_expandop(diag, k, single_diag);
        Matrix<complex> expected_diag =
            quorvex::diagonal_matrix(List<double>(static_cast<int>(sys.rows()), 1.0));
        Matrix<complex> embedded;
        sys.expandop(embedded, k, quorvex::diagonal_matrix(single_diag));
        expected_diag += embedded;
        EXPECT_TRUE(matrices_near(expected_diag, diagonal_of(diag))) << "spin " << k;
    }
}

TEST(MlaI, HandComputedCases) {
    const spin_system two(2, "1H");
    Matrix<complex> identity;
    two.mla_I(identity, 2.0, chars("iI"));
    EXPECT_TRUE(matrices_near(real_matrix(4, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2}), identity));

    const spin_system one(1, "1H");
    Matrix<complex> zz;
    one.mla_I(zz, 1.0, 0, 'z', 0, 'z');
    EXPECT_TRUE(matrices_near(real_matrix(2, {0.25, 0, 0, 0.25}), zz));

    List<double> zzdiag(4, 0.0);
    two.mla_zzdiag(zzdiag, 1.0, 0, 1);
    EXPECT_TRUE(lists_near(List<double>{0.25, -0.25, -0.25, 0.25}, zzdiag));

    // Several operators on one spin: upper case is lowered, `i` skipped,
    // and the product runs left to right (I+·I- = α projection).
    const spin_system deuteron(1, "2H");
    Matrix<complex> raised;
    deuteron.mla_I(raised, 1.0, 0, chars("+I-"));
    EXPECT_TRUE(matrices_near(product(op(3, '+'), op(3, '-')), raised));
    Matrix<complex> lowered;
    deuteron.mla_I(lowered, 3.0, 0, chars("Z"));
    EXPECT_TRUE(matrices_near(op(3, 'z', 3.0), lowered));
    Matrix<complex> nothing;
    deuteron.mla_I(nothing, 3.0, 0, chars("ii"));
    EXPECT_TRUE(matrices_near(real_matrix(3, {3, 0, 0, 0, 3, 0, 0, 0, 3}), nothing));

    const spin_system empty(0, "1H");
    Matrix<complex> scalar;
    empty.mla_I(scalar, 5.0, List<char>());
    EXPECT_TRUE(matrices_near(real_matrix(1, {5}), scalar));
}

// Every refusal leaves the destination as it was.
TEST(MlaI, RefusesBadSpinsListsAndShapes) {
    const spin_system sys(3, "1H");
    const Matrix<complex> before = real_matrix(2, {1, 2, 3, 4});
    Matrix<complex> dest = before;
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, chars("zz")), Mismatch, "mla_I");
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 3, 'z', 3, 'z'), BadIndex, "mla_I");
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 0, 'z', 3, 'z'), BadIndex, "mla_I: bad spin");
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 4, 'z', 1, 'z'), BadIndex, "mla_I: bad spin");
    const std::string bad_spin = "Bad spin index (requested element 3 when range is 0 to 2)";
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 3, 'x'), BadIndex, bad_spin);
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 3, 'z'), BadIndex, bad_spin);
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 3, chars("i")), BadIndex, bad_spin);
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 0, 'x'), Mismatch, "add_ip<N,N>");
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 0, 'z'), Mismatch, "add_ip<N,N>");
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, chars("xiz")), Mismatch, "add_ip<N,N>");
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 0, chars("x")), Mismatch, "Mla<N,0,N>");
    EXPECT_QUORVEX_ERROR(sys.mla_I(dest, 1.0, 0, 'q'), InvalidParameter, "spinhalfop: invalid operator type");
    EXPECT_TRUE(matrices_near(before, dest));

    spin_system deuterons(2, "2H");
    EXPECT_QUORVEX_ERROR(deuterons.mla_I(dest, 1.0, chars("Xi")), InvalidParameter,
                         "spinop: invalid operator");
    EXPECT_QUORVEX_ERROR(deuterons.mla_I(dest, 1.0, 1, 'a'), InvalidParameter, "spinop");
    EXPECT_QUORVEX_ERROR(deuterons.mla_I(dest, 1.0, 0, 'c', 1, 'z'), Failed,
                         "'c' only valid for half-integer nuclei");
    EXPECT_TRUE(matrices_near(before, dest));
}

TEST(ZDiagonals, RefuseWrongLengths) {
    const spin_system sys(2, "1H");
    List<double> three(3, 1.0), empty;
    EXPECT_QUORVEX_ERROR(sys.mla_zdiag(three, 1.0, 0), Mismatch, "basespin_system::mla_expandop");
    EXPECT_QUORVEX_ERROR(sys.mla_zdiag(three, 1.0, 2), BadIndex,
                         "Bad spin index (requested element 2 when range is 0 to 1)");
    EXPECT_QUORVEX_ERROR(sys.mla_zzdiag(three, 1.0, 0, 1), Mismatch, "Mla<N,0,N>");
    EXPECT_QUORVEX_ERROR(sys.mla_zzdiag(empty, 1.0, 0, 1), Mismatch, "Cannot resize BaseList<T>");
    EXPECT_QUORVEX_ERROR(sys.mla_zzdiag(three, 1.0, 0, 2), BadIndex,
                         "Bad spin index (requested element 2 when range is 0 to 1)");
    EXPECT_TRUE(lists_near(List<double>{1.0, 1.0, 1.0}, three));
}

TEST(Expandop, RefusesOperatorsOfTheWrongShape) {
    const spin_system sys(2, "1H");
    Matrix<complex> dest = real_matrix(2, {1, 2, 3, 4});
    EXPECT_QUORVEX_ERROR(sys.expandop(dest, 0, Matrix<complex>()), Undefined, "issquare");
    EXPECT_QUORVEX_ERROR(sys.expandop(dest, 0, Matrix<complex>(2, 3, complex())), NotSquare,
                         "basespin_system::expandop");
    EXPECT_QUORVEX_ERROR(sys.expandop(dest, 0, op(3, 'x')), Mismatch, "basespin_system::expandop");
    EXPECT_QUORVEX_ERROR(sys.expandop(dest, 2, op(2, 'x')), BadIndex,
                         "Bad spin index (requested element 2 when range is 0 to 1)");
    EXPECT_TRUE(matrices_near(real_matrix(2, {1, 2, 3, 4}), dest));

    List<double> full(4, 0.0), wrong(3, 0.0);
    EXPECT_QUORVEX_ERROR(sys.mla_expandop(full, 0, wrong), Mismatch, "basespin_system::mla_expandop");
    EXPECT_QUORVEX_ERROR(sys.mla_expandop(wrong, 0, List<double>{0.5, -0.5}), Mismatch,
                         "basespin_system::mla_expandop");
    EXPECT_TRUE(lists_near(List<double>(4, 0.0), full));
}

}  // namespace
