// Checking the one exception a library operation raises: its class (through
// the kind text), the message a user reads and what() of the standard base.
#ifndef TESTS_QUORVEX_BASE_EXPECT_ERROR_H
#define TESTS_QUORVEX_BASE_EXPECT_ERROR_H

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

#include "quorvex/base/exceptions.h"

namespace quorvex::test {

struct ExpectedError {
    const char* kind;
    std::string message;
    std::string what;
    // what() of the standard base, reached from the library base once the
    // kind has shown which class was thrown.
    const char* (*what_of)(const MatrixException&);
};

// what() defaults to the message: only the shape and index forms differ.
template <class E>
ExpectedError error(std::string message, std::string what = {}) {
    if (what.empty()) what = message;
    return {E::kind_name, std::move(message), std::move(what),
            [](const MatrixException& e) { return static_cast<const E&>(e).what(); }};
}

inline ::testing::AssertionResult raises(const std::function<void()>& op, const ExpectedError& expected) {
    try {
        op();
    } catch (const MatrixException& e) {
        if (std::string(e.kind) != expected.kind)
            return ::testing::AssertionFailure() << "kind \"" << e.kind << "\" (message \"" << e.message
                                                 << "\"), expected \"" << expected.kind << "\"";
        if (e.message != expected.message)
            return ::testing::AssertionFailure()
                   << "message \"" << e.message << "\", expected \"" << expected.message << "\"";
        const std::string what = expected.what_of(e);
        if (what != expected.what)
            return ::testing::AssertionFailure()
                   << "what() \"" << what << "\", expected \"" << expected.what << "\"";
        return ::testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "non-library exception: " << e.what();
    }
    return ::testing::AssertionFailure()
           << "nothing thrown, expected " << expected.kind << " \"" << expected.message << "\"";
}

// One failing call and the exception it must raise.
struct ErrorCase {
    const char* name;
    std::function<void()> op;
    ExpectedError expected;
};

inline void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace quorvex::test

#endif
