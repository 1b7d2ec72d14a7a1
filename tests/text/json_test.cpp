// The JSON reader and writer: every kind of malformed text with the position
// of the offending character and the reason a user reads, the values and
// positions of an accepted tree, and numbers and strings written so that they
// read back the same.
#include "text/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

namespace json = tessaly::json;

namespace {

// Only ParseError is turned into text; an exception of another type leaves this helper and fails
// the test. "(accepted)" lacks the "malformed JSON at " prefix, so a text that is read by mistake
// cannot match an expected message.
std::string refusal(const std::string& text) {
    try {
        json::parse(text);
    } catch (const json::ParseError& e) {
        return e.what();
    }
    return "(accepted)";
}

// Depth 2 gives "[[]]": the innermost array is empty, so the text is well formed and only the
// nesting limit can refuse it.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// The name becomes part of the test's name, where gtest takes only letters, digits and underscores
// and wants no two alike. The text is a std::string rather than a char pointer because one case
// holds a NUL byte and some are put together at run time.
struct MalformedCase {
    const char* name;
    std::string text;
    std::string message;  // after "malformed JSON at "
};

// Repeats the reader's wording, so a change there has to be made here too. It must stay above
// kMalformed, whose entries append to it: the two are initialised in the order they stand in.
const std::string kValue = "expected a value (a number, string, array, object, true, false or null), found ";

const MalformedCase kMalformed[] = {
    {"Empty", "", "line 1, column 1: expected a value, found the end of the text"},
    {"OnlySpace", "\n\n  ", "line 3, column 3: expected a value, found the end of the text"},
    {"TrailingCommaInObject", R"({"a": 1,})", "line 1, column 9: expected a key in double quotes, found '}'"},
    {"TrailingCommaInArray", "[1,]", "line 1, column 4: " + kValue + "']'"},
    {"KeyInSingleQuotes", "{'a': 1}", "line 1, column 2: expected a key in double quotes, found \"'\""},
    {"KeyWithoutQuotes", "{a: 1}", "line 1, column 2: expected a key in double quotes, found the word \"a\""},
    {"NoColon", R"({"a" 1})", "line 1, column 6: expected ':' after the key, found '1'"},
    {"NoCommaInObject", R"({"a": 1 "b": 2})",
     "line 1, column 9: expected ',' or '}' after an object member, found '\"'"},
    {"NoCommaInArray", "[1 2]", "line 1, column 4: expected ',' or ']' after an array item, found '2'"},
    {"UnclosedArray", "[1, 2",
     "line 1, column 6: expected ',' or ']' after an array item, found the end of the text"},
    {"MisspeltLiteral", "[tru]", "line 1, column 2: " + kValue + "the word \"tru\""},
    {"CapitalLiteral", "[True]", "line 1, column 2: " + kValue + "the word \"True\""},
    {"NaN", "[NaN]", "line 1, column 2: NaN and Infinity are not numbers in JSON"},
    {"NegativeInfinity", "[1, -Infinity]", "line 1, column 5: NaN and Infinity are not numbers in JSON"},
    {"LowerCaseInf", "[inf]", "line 1, column 2: NaN and Infinity are not numbers in JSON"},
    {"PlusSign", "[+1]", "line 1, column 2: " + kValue + "'+'"},
    {"LeadingZero", "[012]", "line 1, column 3: a number must not have a leading zero"},
    {"LoneMinus", "[-]", "line 1, column 3: expected a digit after '-', found ']'"},
    {"NoFraction", "[1.]", "line 1, column 4: expected a digit after the decimal point, found ']'"},
    {"NoIntegerPart", "[.5]", "line 1, column 2: " + kValue + "'.'"},
    {"NoExponent", "[1e+]", "line 1, column 5: expected a digit in the exponent, found ']'"},
    {"Hexadecimal", "[0x10]",
     "line 1, column 3: expected ',' or ']' after an array item, found the word \"x10\""},
    {"Overflow", "[1e309]", "line 1, column 2: the number \"1e309\" is beyond the range of a double"},
    {"NegativeOverflow", "[-2e308]",
     "line 1, column 2: the number \"-2e308\" is beyond the range of a double"},
    // Below the smallest double: too small, not out of range as a large number is.
    {"Underflow", "[1e-400]",
     "line 1, column 2: the number \"1e-400\" is too small for a double (the smallest is about 4.9e-324)"},
    {"UnderflowOfALargeMantissa", "[-12345e-330]",
     "line 1, column 2: the number \"-12345e-330\" is too small for a double (the smallest is about "
     "4.9e-324)"},
    {"UnderflowWithoutExponent", "[0." + std::string(400, '0') + "1]",
     "line 1, column 2: the number \"0." + std::string(58, '0') +
         "\u2026\" (cut, 403 bytes) is too small for a double (the smallest is about 4.9e-324)"},
    {"OverflowOfASmallMantissa", "[0.001e312]",
     "line 1, column 2: the number \"0.001e312\" is beyond the range of a double"},
    {"UnclosedString", R"(["abc)",
     "line 1, column 6: the text ends inside the string that starts at line 1, column 2"},
    {"RawTab", "[\"a\tb\"]",
     "line 1, column 4: control character U+0009 inside a string; write it as an escape (\\n, \\t, \\u0009)"},
    {"RawNewline", "[\"a\nb\"]",
     "line 1, column 4: control character U+000A inside a string; write it as an escape (\\n, \\t, \\u000A)"},
    {"UnknownEscape", R"(["a\q"])",
     "line 1, column 5: expected an escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX) after '\\', found the "
     "word "
     "\"q\""},
    {"ShortUnicodeEscape", R"(["\u12G4"])",
     "line 1, column 3: \\u must be followed by four hexadecimal digits"},
    {"LoneLowSurrogate", R"(["\uDC00"])",
     "line 1, column 3: \\uDC00 is the second half of a surrogate pair without its first"},
    {"LoneHighSurrogate", R"(["\uD83D"])",
     "line 1, column 9: \\uD83D must be followed by the second half of its surrogate pair, \\uDC00 to "
     "\\uDFFF"},
    {"HighSurrogateThenLetter", R"(["\uD83D\u0041"])",
     "line 1, column 9: \\uD83D must be followed by the second half of its surrogate pair, \\uDC00 to "
     "\\uDFFF"},
    {"BrokenUtf8", "[\"\xC3\x28\"]", "line 1, column 3: byte 0xC3 in a string is not UTF-8"},
    {"OverlongUtf8", "[\"\xC0\xAF\"]", "line 1, column 3: byte 0xC0 in a string is not UTF-8"},
    {"EncodedSurrogate", "[\"\xED\xA0\x80\"]", "line 1, column 3: byte 0xED in a string is not UTF-8"},
    {"BeyondUnicode", "[\"\xF4\x90\x80\x80\"]", "line 1, column 3: byte 0xF4 in a string is not UTF-8"},
    {"TruncatedUtf8AtTheEnd", "[\"\xE2\x82", "line 1, column 3: byte 0xE2 in a string is not UTF-8"},
    {"ByteOutsideAString", "[\xFF]", "line 1, column 2: " + kValue + "byte 0xFF, which is not UTF-8"},
    {"LetterOutsideAString", "[\xC3\xA9]", "line 1, column 2: " + kValue + "U+00E9"},
    {"NulOutsideAString", std::string("[\0]", 3), "line 1, column 2: " + kValue + "U+0000"},
    {"ColumnsCountCharacters", "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", x]",
     "line 1, column 9: " + kValue + "the word \"x\""},
    {"WindowsLineEnds", "{\r\n  \"a\": x}", "line 2, column 8: " + kValue + "the word \"x\""},
    {"TooDeep", nested(json::kMaxDepth + 1),
     "line 1, column 65: arrays and objects are nested deeper than 64 levels"},
    {"DuplicateKey", "{\"a\": 1,\n \"a\": 2}",
     "line 2, column 2: duplicate key \"a\" (first at line 1, column 2)"},
    {"DuplicateKeyOnceDecoded", R"({"a": 1, "\u0061": 2})",
     "line 1, column 10: duplicate key \"a\" (first at line 1, column 2)"},
    {"TrailingText", "{} x",
     "line 1, column 4: expected the end of the text after the top-level value, found the "
     "word \"x\""},
    {"TwoValues", "{}{}",
     "line 1, column 3: expected the end of the text after the top-level value, found '{'"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, IsRefusedWhereTheFaultIs) {
    const MalformedCase& c = GetParam();
    EXPECT_EQ(refusal(c.text), "malformed JSON at " + c.message);
}

// Makes one test per row and names it after the row, as in
// Json/Malformed.IsRefusedWhereTheFaultIs/Empty, so that a single case can be picked with
// --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Json, Malformed, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<MalformedCase>& test) { return test.param.name; });

}  // namespace

// The second line checks that a newline sets the column back to 1, and the keys are out of
// alphabetical order, so a reader that sorted its members would fail.
TEST(Json, ValuesKeepTheirKindsOrderAndPositions) {
    const json::Value top =
        json::parse("\xEF\xBB\xBF{\"b\": [true, false, null],\n \"a\": -0, \"\xC3\xA9\": \"x\"}");
    ASSERT_TRUE(top.is_object());
    EXPECT_EQ(top.position().column, 1);  // the byte-order mark is no character
    ASSERT_EQ(top.members().size(), 3u);
    EXPECT_EQ(top.members()[0].key, "b");
    EXPECT_EQ(top.members()[1].key, "a");
    EXPECT_EQ(top.members()[2].key, "\xC3\xA9");

    const json::Value& list = *top.find("b");
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.items().size(), 3u);
    EXPECT_TRUE(list.items()[0].is_boolean() && list.items()[0].boolean());
    EXPECT_TRUE(list.items()[1].is_boolean() && !list.items()[1].boolean());
    EXPECT_TRUE(list.items()[2].is_null());
    EXPECT_EQ(list.items()[2].position().line, 1);
    // Counted from the brace at column 1: the bracket is 7, true starts at 8, false at 14 and null
    // at 21.
    EXPECT_EQ(list.items()[2].position().column, 21);

    const json::Value& zero = *top.find("a");
    ASSERT_TRUE(zero.is_number());
    // -0.0 == 0.0 holds, so a comparison with zero would not notice a lost sign.
    EXPECT_TRUE(std::signbit(zero.number()));
    EXPECT_EQ(zero.position().line, 2);
    EXPECT_EQ(zero.position().column, 7);
    // The é in the key takes two bytes but one column: the key's quotes stand at 11 and 13, the
    // colon at 14 and the value at 16. Counted in bytes it would be 17.
    EXPECT_EQ(top.find("\xC3\xA9")->position().column, 16);
    EXPECT_EQ(top.find("c"), nullptr);
    // Asking an array for a key gives nullptr, the same answer as for a key that an object lacks.
    EXPECT_EQ(list.find("b"), nullptr);
}

TEST(Json, EscapesDecodeToUtf8) {
    const json::Value v = json::parse(R"("\"\\\/\b\f\n\r\t\u00e9\u20AC\uD83D\uDE00\u0000.")");
    EXPECT_EQ(v.text(), std::string("\"\\/\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0.", 19));
}

TEST(Json, NumbersAtTheEdgesOfADouble) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"-1.7976931348623157E+308", -std::numeric_limits<double>::max()},
        {"5e-324", std::numeric_limits<double>::denorm_min()},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"0.000001e6", 1.0},
        {"100000000000000000000000", 1e23},
    };
    // Compared without tolerance: each text must round to exactly this double. 5e-324 lies
    // slightly above the smallest denormal, about 4.94e-324, and must round to it rather than be
    // refused.
    for (const auto& c : cases) EXPECT_EQ(json::parse(c.text).number(), c.value) << c.text;
}

TEST(Json, NestingUpToTheLimitIsRead) {
    json::Value v = json::parse(nested(json::kMaxDepth));
    int depth = 0;
    for (const json::Value* at = &v; at->is_array(); at = at->items().empty() ? nullptr : &at->items()[0]) {
        ++depth;
        // Leaves before the loop's step, which would set the pointer to nullptr for an empty array
        // and then dereference it in the condition.
        if (at->items().empty()) break;
    }
    EXPECT_EQ(depth, json::kMaxDepth);
}

TEST(Json, NumbersAreWrittenShortAndReadBackExactly) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e-300, "1e-300"},
        {0.1, "0.1"},
        {-0.0, "-0"},
        {123456.789, "123456.789"},
        {500.0, "500"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        std::string out;
        json::append_number(out, c.value);
        EXPECT_EQ(out, c.text);
        const double back = json::parse(out).number();
        // Compares the bytes, since == would take -0.0 and 0.0 for equal.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << out;
    }
    std::string out;
    EXPECT_THROW(json::append_number(out, std::nan("")), std::domain_error);
    EXPECT_THROW(json::append_number(out, -INFINITY), std::domain_error);
}

TEST(Json, StringsAreWrittenEscapedAndReadBackExactly) {
    std::string every;
    for (int c = 1; c < 0x80; ++c) every += static_cast<char>(c);
    // The explicit length of 10 keeps the leading NUL from ending the literal: 1 byte for it, then
    // characters of 2, 3 and 4 bytes.
    every += std::string("\0\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80", 10);
    std::string out;
    json::append_string(out, every);
    EXPECT_EQ(json::parse(out).text(), every);
    // The cast matters where char is signed: the bytes of the multi-byte characters would be
    // negative there and pass for control characters.
    for (const char c : out) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << out;

    out.clear();
    json::append_string(out, "a\"b\\c\nd\x1b");
    EXPECT_EQ(out, R"("a\"b\\c\nd\u001b")");
}
