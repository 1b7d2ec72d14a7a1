/*
 * Checks the decoder of ASDF data lines against two tables: lines it accepts with the ordinates
 * they stand for, and lines it refuses with the exact message. Both tables go through decode(),
 * which feeds the lines of a case in order to a single decoder, because the Y-check at the start
 * of a line depends on how the line before ended. decode() drops what decode_line() returns, so a
 * separate test calls the decoder directly to check the abscissa and point index of each line.
 */
#include "measured/asdf_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measured_error_text.h"

namespace tessaly {
namespace {

// A real limit of 1000 points, merely above what the cases need; a longer case has to set its own.
constexpr std::size_t kNoLimit = 1000;

// The decoder writes into y by reference. The text given last is what the message quotes when the
// data pass the limit, as in "the data go on past the 3 points". Lines are numbered from 1.
std::vector<double> decode(const std::vector<std::string>& lines, std::size_t limit = kNoLimit) {
    std::vector<double> y;
    AsdfDecoder decoder(y, limit, "the " + std::to_string(limit) + " points");
    for (std::size_t i = 0; i < lines.size(); ++i) decoder.decode_line(lines[i], i + 1);
    return y;
}

// name becomes part of the googletest test name, so it must be unique in its table and hold only
// letters, digits and underscores.
struct FormCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<double> expected;
};

// googletest finds this by argument type and prints the name; without it a failure would show the
// struct as raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class AsdfForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(AsdfForms, DecodeToTheWrittenOrdinates) {
    EXPECT_EQ(decode(GetParam().lines), GetParam().expected);
}

// In "100A%JjR1" 100 is the abscissa, A is the value 1, and the differences 0, +1, -1 and +91 give
// 1, 2, 1, 92. A DUP count includes the item it follows: A1U is 11 three times, and S, a count of
// one, adds nothing. After a difference the next line opens with a check that adds no point; after
// a value it does not. E is an exponent in 1.5E3 and 1E+2, but in 1E2 it starts a new ordinate,
// 52.
INSTANTIATE_TEST_SUITE_P(
    Lines, AsdfForms,
    ::testing::Values(
        FormCase{"affn_blanks_commas_signs", {"100 1 -2,3 +4\t 5"}, {1, -2, 3, 4, 5}},
        FormCase{"pac", {"100+1-2+30-400"}, {1, -2, 30, -400}},
        FormCase{"sqz", {"100@A1b23I"}, {0, 11, -223, 9}}, FormCase{"dif", {"100A%JjR1"}, {1, 1, 2, 1, 92}},
        FormCase{"dup_of_a_value", {"100A1U"}, {11, 11, 11}},
        FormCase{"dup_of_a_difference", {"100A J U"}, {1, 2, 3, 4}},
        FormCase{"dup_count_of_two_digits", {"100@S2"}, std::vector<double>(12, 0)},
        FormCase{"dup_of_one_repeats_nothing", {"100A S"}, {1}},
        FormCase{"every_form_on_one_line", {"0 10 20,-5+7-8@A5J0jT"}, {10, 20, -5, 7, -8, 0, 15, 25, 24, 23}},
        FormCase{"y_check_dropped", {"0 A J", "2 B j"}, {1, 2, 1}},
        FormCase{"last_line_only_a_y_check", {"0A J K", "2 D"}, {1, 2, 4}},
        FormCase{"no_check_after_a_value", {"0 A J A", "3 A"}, {1, 2, 1, 1}},
        FormCase{"dup_run_then_check", {"0 A J U", "3 D J"}, {1, 2, 3, 4, 5}},
        FormCase{"affn_exponents", {"0 1.5E3 2.5e-1 1E+2 -3e-1"}, {1500, 0.25, 100, -0.3}},
        FormCase{"e_as_sqz_digit", {"0 E12e3 1E2"}, {512, -53, 1, 52}},
        FormCase{"fraction_abscissa_then_sqz_e", {"0.5E23"}, {523}},
        FormCase{"blank_and_abscissa_only_lines", {"", "  ", "7", "0 A"}, {1}},
        FormCase{"long_digit_strings",
                 {"0 12345678901234567890 A2345678901234567"},
                 {12345678901234567890.0, 12345678901234567.0}}),
    [](const auto& test) { return std::string(test.param.name); });

// The first line leaves points 1 and 2. B repeats the 2, so the second line belongs to index 1 and
// j adds index 2. The third line only checks that last point, and its abscissa still refers to
// index 2.
TEST(AsdfDecoder, LineStartNamesThePointItsAbscissaBelongsTo) {
    std::vector<double> y;
    AsdfDecoder decoder(y, kNoLimit, "");
    const auto first = decoder.decode_line("0 A J", 1);
    const auto second = decoder.decode_line("1 B j", 2);  // opens with the Y-check of point 1
    const auto third = decoder.decode_line("2.5 A", 3);   // Y-check of point 2, no new point
    // Stops the test here if a line gave no result, before the results are dereferenced.
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->index, 0u);
    EXPECT_EQ(second->x, 1);
    EXPECT_EQ(second->index, 1u);
    EXPECT_EQ(third->x, 2.5);
    EXPECT_EQ(third->index, 2u);
    EXPECT_FALSE(decoder.decode_line(" ", 4));
}

// limit comes last and has a default, so only the cases about the limit need to give it.
struct ErrorCase {
    const char* name;
    std::vector<std::string> lines;
    std::string message;
    std::size_t limit = kNoLimit;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class AsdfErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(AsdfErrors, NameTheLineAndWhatWasExpected) {
    EXPECT_EQ(test::error_text([] { decode(GetParam().lines, GetParam().limit); }), GetParam().message);
}

// In y_check the first line ends at 2 and C stands for 3. In dif_overflow J and 308 zeros are a
// difference of 1e308, which takes 1.7e308 past the largest double, about 1.8e308. In
// dup_past_the_limit the count has 21 digits, more than 64 bits hold, and must still end in the
// message about the limit. A long number is quoted by its first 60 characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, AsdfErrors,
    ::testing::Values(
        ErrorCase{
            "bad_character",
            {"0 1 2 x"},
            "line 1: unexpected character \"x\": expected a number, a blank or comma, or an SQZ, DIF or DUP "
            "character"},
        ErrorCase{"control_character",
                  {"0 1\x01"},
                  "line 1: unexpected character 0x01: expected a number, a blank "
                  "or comma, or an SQZ, DIF or DUP character"},
        ErrorCase{"missing_value",
                  {"0 1", "1 ?"},
                  "line 2: a missing value '?' in the data: every ordinate must be given"},
        ErrorCase{"lone_sign", {"0 1 - 2"}, "line 1: expected digits after \"-\""},
        ErrorCase{"lone_point", {"0 1 ."}, "line 1: expected digits after \".\""},
        ErrorCase{"dup_with_nothing_before", {"0 T"}, "line 1: DUP \"T\" with nothing before it to repeat"},
        ErrorCase{"dup_opening_the_next_line",
                  {"0 A J", "1 T"},
                  "line 2: DUP \"T\" with nothing before it to repeat"},
        ErrorCase{"dif_opening_a_line",
                  {"0 J1"},
                  "line 1: the first ordinate of a line must be a value, not the difference \"J1\""},
        ErrorCase{"y_check",
                  {"0 A J", "1 C j"},
                  "line 2: Y-check failed: the line starts with 3 but the previous line ended with 2"},
        ErrorCase{"no_abscissa",
                  {"A 1 2"},
                  "line 1: expected the abscissa (a plain number) at the start of the line, found \"A\""},
        ErrorCase{"point_in_compressed",
                  {"0 A1.5"},
                  "line 1: a compressed number cannot hold a decimal point: \"A1.\""},
        ErrorCase{"malformed_number", {"0 1.2.3"}, "line 1: malformed number \"1.2.\""},
        ErrorCase{"affn_out_of_range",
                  {"0 1 1e+999"},
                  "line 1: the number \"1e+999\" is beyond the range of a double"},
        ErrorCase{"affn_too_small",
                  {"0 1 1e-999"},
                  "line 1: the number \"1e-999\" is too small for a double (the smallest is about 4.9e-324)"},
        ErrorCase{
            "sqz_out_of_range",
            {"0 A" + std::string(400, '9')},
            "line 1: the number \"A" + std::string(59, '9') + "\u2026\" (cut, 401 bytes) is out of range"},
        ErrorCase{"dif_overflow",
                  {"0 1.7e+308 J" + std::string(308, '0')},
                  "line 1: an ordinate overflows the range of numbers"},
        ErrorCase{"past_the_limit", {"0 1 2 3", "3 4"}, "line 2: the data go on past the 3 points", 3},
        ErrorCase{"dup_past_the_limit",
                  {"0 1Z99999999999999999999"},
                  "line 1: the data go on past the 3 points",
                  3}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tessaly
