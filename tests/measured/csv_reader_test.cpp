/*
 * Runs small CSV texts through read_csv() and compares the result, or the exact error message,
 * with a table. Each row pairs a text with the units the caller gives, because the reader settles
 * the units from the header and that option together. Good texts have their units, x, y and notes
 * checked in one test body; refused ones have the message checked, with its line number where one
 * applies.
 */
#include "measured/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measured_error_text.h"

namespace tessaly {
namespace {

struct CsvCase {
    // Becomes part of the GoogleTest name unchanged, so it may hold only letters, digits and
    // underscores and must be unique in its table.
    const char* name;
    std::string text;
    XUnits option;
    XUnits units;  // what the reader must decide
    std::vector<double> x, y;
    std::vector<std::string> unused;
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvTables : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvTables, ReadInFileOrder) {
    const CsvCase& c = GetParam();
    const FileSpectrum read = read_csv(c.text, c.option);
    EXPECT_EQ(read.units, c.units);
    // Equality of the whole vector also fixes the order: x must come back as written, not sorted.
    EXPECT_EQ(read.x, c.x);
    EXPECT_EQ(read.y, c.y);
    EXPECT_EQ(read.unused, c.unused);
}

// The caller gives no units, so the header has to name them.
constexpr XUnits kNone = XUnits::Unknown;
constexpr XUnits kPpm = XUnits::Ppm;
constexpr XUnits kHz = XUnits::Hz;

// A header with units is enough, a table without them needs the option, and both may be given when
// they agree. The notes are compared too: extra_columns_noted_once has a third column in two data
// rows and expects one note, while trailing_separator expects none for its empty last column.
INSTANTIATE_TEST_SUITE_P(
    Files, CsvTables,
    ::testing::Values(
        CsvCase{"comma_header_ppm", "ppm,intensity\n1.5,10\n2.5,20\n", kNone, kPpm, {1.5, 2.5}, {10, 20}, {}},
        CsvCase{"semicolon_header_hz", "Hz;y\n100;1\n50;2\n", kNone, kHz, {100, 50}, {1, 2}, {}},
        CsvCase{"tab_header_shift_ppm",
                "shift/ppm\tintensity\n3\t-1\n2\t-2\n",
                kNone,
                kPpm,
                {3, 2},
                {-1, -2},
                {}},
        CsvCase{"bracketed_units", "Frequency [Hz], Intensity\n1, 2\n3, 4\n", kNone, kHz, {1, 3}, {2, 4}, {}},
        CsvCase{"no_header_units_from_option", "1,2\n3,4\n", kHz, kHz, {1, 3}, {2, 4}, {}},
        CsvCase{"header_without_units_option", "x,y\n1,2\n3,4\n", kPpm, kPpm, {1, 3}, {2, 4}, {}},
        CsvCase{"header_agrees_with_option", "ppm,y\n1,2\n3,4\n", kPpm, kPpm, {1, 3}, {2, 4}, {}},
        CsvCase{"comments_blank_lines_crlf",
                "# exported\r\n\r\nppm,y\r\n# between\r\n1,2\r\n\r\n3,4\r\n",
                kNone,
                kPpm,
                {1, 3},
                {2, 4},
                {}},
        CsvCase{"quoted_fields",
                "\"ppm\",\"intensity\"\n\"1\",\"2\"\n\"3\",\"4\"\n",
                kNone,
                kPpm,
                {1, 3},
                {2, 4},
                {}},
        CsvCase{"blank_separated", "  1.0   2.0\n3 4  \n", kPpm, kPpm, {1, 3}, {2, 4}, {}},
        CsvCase{"signs_and_exponents", "ppm,y\n+1e1,-2.5E-1\n-3,+4\n", kNone, kPpm, {10, -3}, {-0.25, 4}, {}},
        CsvCase{
            "descending_kept_in_file_order", "ppm,y\n9,1\n5,2\n1,3\n", kNone, kPpm, {9, 5, 1}, {1, 2, 3}, {}},
        CsvCase{"extra_columns_noted_once",
                "ppm,re,im\n1,2,3\n4,5,6\n",
                kNone,
                kPpm,
                {1, 4},
                {2, 5},
                {"column 2 is read as y; columns after it (from line 2) are not read"}},
        CsvCase{"trailing_separator", "ppm,y,\n1,2,\n3,4,\n", kNone, kPpm, {1, 3}, {2, 4}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

struct ErrorCase {
    const char* name;
    std::string text;
    XUnits option;
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CsvErrors, NameTheLineAndWhatWasExpected) {
    // GetParam() is static, so the lambda can call it without a capture.
    EXPECT_EQ(test::error_text([] { read_csv(GetParam().text, GetParam().option); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CsvErrors,
    ::testing::Values(
        // One of the two is wrong, and the reader cannot tell which.
        ErrorCase{
            "header_contradicts_option", "ppm,y\n1,2\n3,4\n", kHz,
            "line 1: the header says x is in ppm, but Hz was given: the two disagree; give the units the "
            "file has"},
        ErrorCase{"no_units_anywhere", "1,2\n3,4\n", kNone, "x units unknown: say ppm or hz"},
        ErrorCase{"header_without_units", "x,y\n1,2\n3,4\n", kNone, "x units unknown: say ppm or hz"},
        ErrorCase{"megahertz_is_not_hz", "Frequency/MHz,y\n1,2\n3,4\n", kNone,
                  "x units unknown: say ppm or hz"},
        ErrorCase{"one_column", "ppm,y\n1,2\n3\n", kNone,
                  "line 3: expected two columns, x and y, separated by ','"},
        ErrorCase{"y_not_a_number", "ppm,y\n1,2\n3,abc\n", kNone,
                  "line 3: column 2 (y): expected a number, found \"abc\""},
        ErrorCase{"decimal_comma", "ppm;y\n1,5;2\n", kNone,
                  "line 2: column 1 (x): expected a number, found \"1,5\""},
        ErrorCase{"second_header", "ppm,y\nshift,y\n1,2\n", kNone,
                  "line 2: column 1 (x): expected a number, found \"shift\""},
        ErrorCase{"nan", "ppm,y\n1,2\n3,nan\n", kNone,
                  "line 3: column 2 (y): \"nan\" is not a finite number"},
        ErrorCase{"infinite_x", "ppm,y\ninf,2\n3,4\n", kNone,
                  "line 2: column 1 (x): \"inf\" is not a finite number"},
        ErrorCase{"out_of_range", "ppm,y\n1e999,2\n3,4\n", kNone,
                  "line 2: column 1 (x): \"1e999\" is beyond the range of a double"},
        ErrorCase{
            "too_small", "ppm,y\n1,2\n3,1e-999\n", kNone,
            "line 3: column 2 (y): \"1e-999\" is too small for a double (the smallest is about 4.9e-324)"},
        ErrorCase{"one_point", "ppm,y\n1,2\n", kNone, "the data hold 1 point; a spectrum needs at least 2"},
        ErrorCase{"empty", "\n# nothing\n", kPpm, "the data hold 0 points; a spectrum needs at least 2"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tessaly
