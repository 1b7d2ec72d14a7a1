#include "quorvex/base/complex.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Small integers make every result exact, so equality is the right test.
TEST(ComplexTest, ArithmeticByHand) {
    const complex a(1.0, 2.0), b(3.0, -4.0);
    EXPECT_EQ(a * b, complex(11.0, 2.0));
    EXPECT_EQ(a + b, complex(4.0, -2.0));
    EXPECT_EQ(a - b, complex(-2.0, 6.0));
    EXPECT_EQ(a * 2.0, complex(2.0, 4.0));
    EXPECT_EQ(conj(a), complex(1.0, -2.0));
    EXPECT_EQ(norm(b), 25.0);
    EXPECT_EQ(abs(b), 5.0);
    EXPECT_EQ(complex(7.0), complex(7.0, 0.0));

    complex c = a;
    c *= b;
    EXPECT_EQ(c, a * b);
}

// conj(a)·b = (a.re·b.re + a.im·b.im, a.re·b.im − a.im·b.re).
TEST(ComplexTest, ConjugateProductByHand) {
    EXPECT_EQ(conj_multiply(complex(1.0, 2.0), complex(3.0, 4.0)), complex(11.0, -2.0));
    EXPECT_EQ(conj_multiply(complex(0.0, 1.0), complex(0.0, 1.0)), complex(1.0, 0.0));
}

}  // namespace
}  // namespace quorvex
