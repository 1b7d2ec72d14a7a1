// Helpers shared by the spin tests: checking a library error by class and
// text, and comparing operators with expected and actual printed.
#ifndef TESSALY_TESTS_QUORVEX_SPIN_SPIN_TEST_SUPPORT_H
#define TESSALY_TESTS_QUORVEX_SPIN_SPIN_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "quorvex/base/exceptions.h"
#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"
#include "quorvex/base/products.h"
#include "quorvex/spin/spin_operators.h"

namespace spin_test {

// Operators are sums of a few products of half-integers and square roots.
constexpr double kTol = 1e-12;

// Runs the call and turns each outcome into a test result: the wanted error has its text compared
// in full, while no error or another library error is a failure that names what was expected.
// Failures are non-fatal, so the calling test goes on. An exception that is not a MatrixException
// passes through to GoogleTest.
template <class Error, class Call>
void expect_error(Call&& call, const std::string& message) {
    // The handler for Error must stay ahead of the one for MatrixException, because the first
    // handler that matches is taken and the general one would hide the wanted class.
    try {
        call();
        ADD_FAILURE() << "expected " << Error::kind_name << " \"" << message << "\", nothing was thrown";
    } catch (const Error& e) {
        EXPECT_EQ(message, e.message);
    } catch (const quorvex::MatrixException& e) {
        ADD_FAILURE() << "expected " << Error::kind_name << " \"" << message << "\", got " << e.kind << " \""
                      << e.message << "\"";
    }
}

}  // namespace spin_test

// The statement must throw exactly `Error` with user-visible text `message`.
#define EXPECT_QUORVEX_ERROR(statement, Error, message)                       \
    do {                                                                      \
        SCOPED_TRACE(#statement);                                             \
        spin_test::expect_error<quorvex::Error>([&] { statement; }, message); \
    } while (0)

namespace spin_test {

// Returns a result for EXPECT_TRUE that describes the first item out of tolerance, in row order.
// The tolerance is absolute, and a difference equal to it still passes.
inline ::testing::AssertionResult matrices_near(const quorvex::Matrix<quorvex::complex>& expected,
                                                const quorvex::Matrix<quorvex::complex>& actual,
                                                double tol = kTol) {
    // The shapes must agree before the loops run, since they index both matrices by the bounds of
    // expected.
    if (expected.rows() != actual.rows() || expected.cols() != actual.cols())
        return ::testing::AssertionFailure()
               << "shape: expected " << expected.rows() << 'x' << expected.cols() << ", actual "
               << actual.rows() << 'x' << actual.cols();
    for (unsigned i = 0; i < expected.rows(); ++i)
        for (unsigned j = 0; j < expected.cols(); ++j)
            if (quorvex::abs(expected(i, j) - actual(i, j)) > tol)
                return ::testing::AssertionFailure() << "item (" << i << ", " << j << "): expected "
                                                     << expected(i, j) << ", actual " << actual(i, j);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult lists_near(const quorvex::BaseList<double>& expected,
                                             const quorvex::BaseList<double>& actual, double tol = kTol) {
    // Checked first, because the loop reads actual up to the size of expected.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << "size: expected " << expected.size() << ", actual " << actual.size();
    for (unsigned i = 0; i < expected.size(); ++i)
        if (std::fabs(expected[i] - actual[i]) > tol)
            return ::testing::AssertionFailure()
                   << "item " << i << ": expected " << expected[i] << ", actual " << actual[i];
    // Two empty lists get here without a comparison and count as equal.
    return ::testing::AssertionSuccess();
}

// A row-major square matrix from a list of real items.
inline quorvex::Matrix<quorvex::complex> real_matrix(int n, std::initializer_list<double> items) {
    // Starts out filled with zeros, so a short list leaves the remaining items zero. More than n *
    // n items would index past the last row.
    quorvex::Matrix<quorvex::complex> m(n, n, quorvex::complex());
    int k = 0;
    for (double x : items) {
        // For n = 3, item 5 lands in row 5 / 3 = 1, column 5 % 3 = 2.
        m(k / n, k % n) = x;
        ++k;
    }
    return m;
}

// The operator `c` of a spin with `states` states, times coeff.
inline quorvex::Matrix<quorvex::complex> op(int states, char c, double coeff = 1.0) {
    // Passed on without a size; spinop gives it its shape and items.
    quorvex::Matrix<quorvex::complex> m;
    quorvex::spinop(m, states, c, coeff);
    return m;
}

// Returns a times b. The order matters, because spin operators do not commute in general.
inline quorvex::Matrix<quorvex::complex> product(const quorvex::Matrix<quorvex::complex>& a,
                                                 const quorvex::Matrix<quorvex::complex>& b) {
    quorvex::Matrix<quorvex::complex> d;
    quorvex::multiply(d, a, b);
    return d;
}

}  // namespace spin_test

#endif
