/*
 * Checks exception classes that join a data-only library base with a standard exception, so that a
 * handler for either one catches them. The tests throw by value, catch through one of the bases
 * and compare kind, message and what(). Two tables cover the forms that write matrix shapes, or an
 * index and its range, into the message while what() keeps the bare context.
 */
#include "quorvex/base/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace quorvex {
namespace {

// Without virtual functions, dynamic_cast cannot start from this base; code that holds it has to
// use static_cast and rely on kind to know the class.
static_assert(!std::is_polymorphic_v<MatrixException>, "the library base carries data only");

// Thrown by value, each class reaches both a library handler and a standard
// one, and keeps the context as its message and as what().
template <class E, class StdBase>
void expect_family_member(const char* kind) {
    SCOPED_TRACE(kind);
    // The empty context shows that nothing is added to it: message and what() stay empty too.
    for (const char* context : {"List<T>::pop_back", ""}) {
        try {
            throw E(context);
        } catch (const MatrixException& e) {
            EXPECT_STREQ(e.kind, kind);
            EXPECT_EQ(e.message, context);
        }
        try {
            throw E(context);
        } catch (const StdBase& e) {
            EXPECT_STREQ(e.what(), context);
            // The standard base is polymorphic, so this cast can confirm that the whole E arrived
            // and not a sliced copy.
            EXPECT_NE(dynamic_cast<const E*>(&e), nullptr);
        }
    }
}

TEST(ExceptionFamilyTest, EachClassIsBothALibraryAndAStandardException) {
    expect_family_member<Failed, std::runtime_error>("Failed");
    expect_family_member<BadIndex, std::out_of_range>("Bad index");
    expect_family_member<BadRank, std::invalid_argument>("Bad rank");
    // Mismatch, NotSquare and Undefined share std::domain_error, so a handler for the standard
    // base needs more than the caught type to tell them apart.
    expect_family_member<Mismatch, std::domain_error>("Mismatch");
    expect_family_member<NotSquare, std::domain_error>("Matrix is not square/undefined");
    expect_family_member<Undefined, std::domain_error>("Undefined");
    expect_family_member<InvalidParameter, std::invalid_argument>("Invalid parameter");
    expect_family_member<ArgumentClash, std::invalid_argument>("Input used as output");
    expect_family_member<InternalError, std::logic_error>("Internal error");
}

// The message is the exception's own copy: a caller's buffer may be reused.
TEST(MatrixExceptionTest, MessageOutlivesTheContextBuffer) {
    char buffer[] = "multiply";
    const ArgumentClash e(buffer);
    // Both words have eight characters, so the new text and its terminator fit the nine-byte
    // buffer.
    std::strcpy(buffer, "XXXXXXXX");
    EXPECT_EQ(e.message, "multiply");
    EXPECT_STREQ(e.what(), "multiply");
    EXPECT_STREQ(e.kind, "Input used as output");
}

struct ShapeCase {
    const char* context;
    unsigned rows1, cols1, rows2, cols2;
    // Full text expected in message; an empty context also drops the parentheses.
    const char* message;
};

TEST(MismatchTest, ShapesAreWrittenIntoTheMessageButNotIntoWhat) {
    const ShapeCase cases[] = {
        {"multiply", 2, 3, 4, 4, "multiply (2x3 matrix vs. 4x4)"},
        {"", 1, 1, 2, 2, "1x1 matrix vs. 2x2"},
        {"kronecker", 16, 1024, 4096, 0, "kronecker (16x1024 matrix vs. 4096x0)"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            throw Mismatch(c.context, c.rows1, c.cols1, c.rows2, c.cols2);
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), c.context);
            // The two bases are unrelated, so the path goes down to Mismatch first and then up to
            // its library base.
            const MatrixException& m = static_cast<const Mismatch&>(e);
            EXPECT_EQ(m.message, c.message);
            EXPECT_STREQ(m.kind, "Mismatch");
        }
    }
}

struct IndexCase {
    const char* context;
    // Signed, so that a request for -1 is printed as -1 and not as a huge unsigned number.
    long index;
    unsigned size;
    const char* message;
};

TEST(BadIndexTest, IndexAndRangeAreWrittenIntoTheMessageButNotIntoWhat) {
    // The upper bound is size - 1, so size 4 gives 0 to 3. Size 0 has no such bound and gets its
    // own wording, where the subtraction would wrap around.
    const IndexCase cases[] = {
        {"Bad spin index", 5, 4, "Bad spin index (requested element 5 when range is 0 to 3)"},
        {"Bad spin index", -1, 3, "Bad spin index (requested element -1 when range is 0 to 2)"},
        {"Bad spin index", 0, 0, "Bad spin index (requested element 0 when object is empty)"},
        {"", 5, 4, "requested element 5 when range is 0 to 3"},
        {"", 7, 0, "requested element 7 when object is empty"},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            throw BadIndex(c.context, c.index, c.size);
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.context);
            const MatrixException& m = static_cast<const BadIndex&>(e);
            EXPECT_EQ(m.message, c.message);
            EXPECT_STREQ(m.kind, "Bad index");
        }
    }
}

}  // namespace
}  // namespace quorvex
