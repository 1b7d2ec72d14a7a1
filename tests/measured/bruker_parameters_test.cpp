/*
 * Feeds hand-written parameter text to ParameterFile and compares the values, line numbers and
 * summary note it gives, or the exact message it refuses with. The good texts are read first and
 * asked for their unused note last, since the note depends on the reads before it. The refused
 * texts share one test body that constructs the file and reads one parameter in a single callable,
 * so the message may come from either step. Line numbers count from 1 within the strings here.
 */
#include "measured/bruker_parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "measured_error_text.h"
#include "tests/case_names.h"

namespace tessaly::bruker {
namespace {

using test::error_text;

// Lines numbered for the messages below.
const char* const kProcs =
    "##TITLE= Parameter file, by hand\n"           // 1
    "##JCAMP-DX= 5.0\n"                            // 2
    "$$ 2024-01-01 12:00 written by hand\n"        // 3
    "##$SI= 32768\n"                               // 4
    "##$OFFSET= 12.5 $$ ppm of the first point\n"  // 5
    "##$XDIM= (0..1)\n"                            // 6
    "0 0\n"                                        // 7
    "##$WDW= 1\n"                                  // 8
    "##$NUC1= < 1H >\n"                            // 9
    "##$LB= 0.3\n"                                 // 10
    "##$GPNAM= (0..2)\n"                           // 11
    "<sine.100> <sine.100>\n"                      // 12
    "<sine.100>\n"                                 // 13
    "##$ABSF1= 1000\n"                             // 14
    "##END=\n";                                    // 15

TEST(BrukerParameters, ValuesArraysAndCommentsAreReadAndTheRestSummed) {
    ParameterFile file(kProcs, "procs");
    EXPECT_EQ(file.whole_number("$SI", "points"), 32768);
    // The $$ comment after the value has to be cut off before the number is read.
    EXPECT_EQ(file.number("$OFFSET", "ppm"), 12.5);
    EXPECT_EQ(file.text("$NUC1", "nucleus"), "1H");
    EXPECT_EQ(file.line_of("$ABSF1"), 14u);
    EXPECT_FALSE(file.has("$SF"));
    EXPECT_EQ(
        file.unused_note(),
        "procs: 5 parameters not used ($XDIM, $WDW, $LB, ...), 2 of them arrays; 2 $$ comment lines skipped");
}

TEST(BrukerParameters, NothingUnusedGivesNoNote) {
    ParameterFile file("##TITLE= t\n##$SI= 4\n##END=\n", "procs");
    // Called for its effect on the note: with $SI read nothing is left over, as ##TITLE= is not
    // counted.
    file.number("$SI", "points");
    EXPECT_EQ(file.unused_note(), "");
}

struct RefusedCase {
    const char* name;
    std::string text;
    const char* parameter;  // read as a whole number, "$NUC1" as text
    std::string message;
};

// GoogleTest finds this through the namespace of RefusedCase and prints the name of a failing case
// instead of the object's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class BrukerParametersRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(BrukerParametersRefused, NamesFileLineAndWhatWasExpected) {
    const RefusedCase& c = GetParam();
    EXPECT_EQ(error_text([&] {
                  ParameterFile file(c.text, "\"exp/pdata/1/procs\"");
                  // The std::string makes == compare characters; two const char pointers would
                  // compare addresses.
                  if (std::string(c.parameter) == "$NUC1")
                      file.text(c.parameter, "the observed nucleus");
                  else
                      file.whole_number(c.parameter, "the number of points");
              }),
              c.message);
}

const std::string kHead = "##TITLE= p\n##JCAMP-DX= 5.0\n";  // lines 1 and 2

INSTANTIATE_TEST_SUITE_P(
    Table, BrukerParametersRefused,
    testing::Values(
        RefusedCase{"missing", kHead + "##$SF= 400\n##END=\n", "$SI",
                    "\"exp/pdata/1/procs\": no ##$SI=: expected the number of points"},
        RefusedCase{"not a number", kHead + "##$SI= lots\n##END=\n", "$SI",
                    "\"exp/pdata/1/procs\", line 3: ##$SI= expected a number, found \"lots\""},
        RefusedCase{
            "not whole", kHead + "##$SI= 2.5\n##END=\n", "$SI",
            "\"exp/pdata/1/procs\", line 3: ##$SI= 2.5: expected a whole number, the number of points"},
        RefusedCase{"an array", kHead + "##$SI= (0..1)\n4 4\n##END=\n", "$SI",
                    "\"exp/pdata/1/procs\", line 3: ##$SI= is an array: expected one value, the number of "
                    "points"},
        RefusedCase{"given twice", kHead + "##$SI= 4\n##$LB= 1\n##$SI= 8\n##END=\n", "$SI",
                    "\"exp/pdata/1/procs\", line 5: ##$SI= given again (first at line 3): expected it once"},
        RefusedCase{"text without brackets", kHead + "##$NUC1= 1H\n##END=\n", "$NUC1",
                    "\"exp/pdata/1/procs\", line 3: ##$NUC1= expected text in angle brackets, found \"1H\""},
        RefusedCase{"cut short", kHead + "##$SI= 4\n", "$SI",
                    "\"exp/pdata/1/procs\", line 3: the file ends inside the block \"p\" opened at line 1: "
                    "##END= expected; is the file cut short?"},
        RefusedCase{"record before the title", "##$SI= 4\n##TITLE= p\n##END=\n", "$SI",
                    "\"exp/pdata/1/procs\", line 1: ##$SI= outside a block: expected ##TITLE= first"},
        // Text after the end is let pass, as in JCAMP-DX files; the value there is not the record's.
        RefusedCase{"text after the end", kHead + "##END=\n16384\n", "$SI",
                    "\"exp/pdata/1/procs\": no ##$SI=: expected the number of points"},
        RefusedCase{
            "a second block", kHead + "##END=\n##TITLE= q\n##END=\n", "$SI",
            "\"exp/pdata/1/procs\", line 4: a second block: a parameter file holds one, from ##TITLE= "
            "to ##END="},
        RefusedCase{"empty", "", "$SI", "\"exp/pdata/1/procs\": no ##TITLE= record: not a parameter file"}),
    tessaly::test::MemberName());

}  // namespace
}  // namespace tessaly::bruker
