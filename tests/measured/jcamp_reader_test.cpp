/*
 * Checks read_jcamp() from two sides. Spectra made by the test writer go out in several ASCII
 * forms, directions and line lengths and must come back the same, while hand-written files cover
 * LINK blocks, NTUPLES pages, point tables and irregular endings. The error cases each make one
 * textual change to a good base file with replaced() and compare the full message. Expected line
 * numbers count lines in those texts, so adding or removing one there means renumbering the
 * messages that depend on it.
 */
#include "measured/jcamp_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "jcamp_test_writer.h"
#include "measured_error_text.h"

namespace tessaly {
namespace {

using test::XyDataLayout;
using test::YForm;

// Replaces each occurrence, not just the first. `from` must not be empty: an empty text is found
// at every position, and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, which matters when `to` contains `from`: going
    // from "\n" to "\r\n", a search from `at` would find the new "\n" again and never finish.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// ---- Round trips through the test writer: every form, both directions, short and long lines.

// The form's name, and characters only that form writes (to be sure the writer used it).
struct FormTraits {
    const char* name;
    // Finding one of these characters in the data lines is enough. The two DUP forms share theirs,
    // the repeat counts S to Z and s, so for them the check shows that runs were written, not
    // whether values or differences are repeated.
    const char* marks;
};

// Leaving out a default lets the compiler warn when YForm gains a value without a case here.
FormTraits traits(YForm form) {
    switch (form) {
        case YForm::Affn:
            return {"affn", " "};
        case YForm::Pac:
            return {"pac", "+"};
        case YForm::Sqz:
            return {"sqz", "@ABCDEFGHIabcdefghi"};
        case YForm::SqzDup:
            return {"sqzdup", "STUVWXYZs"};
        case YForm::Dif:
            return {"dif", "%JKLMNOPQRjklmnopqr"};
        case YForm::DifDup:
            return {"difdup", "STUVWXYZs"};
    }
    // Reached for a value that no case names. The empty marks then make the round trip fail,
    // because a search for none of any characters finds nothing.
    return {"", ""};
}

struct Direction {
    const char* name;
    // Point i lies at firstX + i * deltaX; xFactor is the scale of the abscissas written in the
    // data lines.
    double firstX, deltaX, xFactor;
};

void PrintTo(const Direction& d, std::ostream* os) {
    *os << d.name;
}

// In units of the factor these x are whole numbers: 0.5, 1.75 and 3 are 2, 7 and 12 times 0.25.
const Direction kAscending{"ascending", 0.5, 1.25, 0.25};
// With a negative step and factor 1 the x run 4000, 3999.5, 3999, so every second point has a
// fractional abscissa.
const Direction kDescending{"descending", 4000, -0.5, 1};

}  // namespace
namespace test {
// GoogleTest looks for this in the namespace of YForm, which is why the unnamed namespace is
// closed before it and reopened after. traits() can still be seen here from the enclosing tessaly.
void PrintTo(YForm form, std::ostream* os) {
    *os << traits(form).name;
}
}  // namespace test
namespace {

// The order of form, direction and line length has to match Combine() and the std::get indices of
// the naming function below.
class JcampRoundTrip : public ::testing::TestWithParam<std::tuple<YForm, Direction, std::size_t>> {};

TEST_P(JcampRoundTrip, GivesBackTheWrittenSpectrum) {
    const auto [form, direction, line_length] = GetParam();
    const std::vector<long> ordinates = test::known_ordinates();
    const XyDataLayout layout{form, direction.firstX, direction.deltaX, direction.xFactor, line_length};
    const double y_factor = 0.5;
    const std::string file = test::jcamp_spectrum(ordinates, layout, y_factor);
    // Looks at the data lines alone, because the header of the whole file holds letters and blanks
    // that would match whatever form was written. Without this check a writer that used another
    // form could still pass the round trip.
    ASSERT_NE(test::xydata_lines(ordinates, layout).find_first_of(traits(form).marks), std::string::npos);

    const FileSpectrum read = read_jcamp(file);
    ASSERT_EQ(read.y.size(), ordinates.size());
    ASSERT_EQ(read.x.size(), ordinates.size());
    // Units, frequency and nucleus are not passed in, so these values depend on the header that
    // jcamp_spectrum() writes.
    EXPECT_EQ(read.units, XUnits::Hz);
    EXPECT_EQ(read.observeMHz, 400);
    EXPECT_EQ(read.nucleus, "1H");
    EXPECT_TRUE(read.unused.empty());
    for (std::size_t i = 0; i < ordinates.size(); ++i) {
        // Halving a whole number is exact in binary, so y is compared for equality, while x may be
        // rounded differently in the reader and is allowed 1e-9. ASSERT stops at the first wrong
        // point, which keeps one shift from filling the log.
        ASSERT_EQ(read.y[i], static_cast<double>(ordinates[i]) * y_factor) << "point " << i;
        ASSERT_NEAR(read.x[i], direction.firstX + static_cast<double>(i) * direction.deltaX, 1e-9)
            << "point " << i;
    }
}

// Six forms, two directions and two line lengths make 24 cases. The short limit breaks the data
// into more lines than the long one, so the abscissas and ordinate checks at line starts are met
// more often.
INSTANTIATE_TEST_SUITE_P(Forms, JcampRoundTrip,
                         ::testing::Combine(::testing::Values(YForm::Affn, YForm::Pac, YForm::Sqz,
                                                              YForm::SqzDup, YForm::Dif, YForm::DifDup),
                                            ::testing::Values(kAscending, kDescending),
                                            ::testing::Values(std::size_t{12}, std::size_t{80})),
                         [](const auto& test) {
                             // Gives names such as affn_ascending_12; each part must keep to
                             // letters, digits and underscores.
                             return std::string(traits(std::get<0>(test.param)).name) + "_" +
                                    std::get<1>(test.param).name + "_" +
                                    std::to_string(std::get<2>(test.param));
                         });

// ---- Hand-written files.

// Every form on one line, DUP runs over differences, negative values, comments.
const char* const kMixed = R"(##TITLE= mixed forms $$ every ASCII form on one line
##JCAMP-DX= 4.24
##DATA TYPE= NMR SPECTRUM
##XUNITS= HZ
##YUNITS= ARBITRARY UNITS
##.OBSERVE FREQUENCY= 100
##FIRSTX= 0
##LASTX= 15
##NPOINTS= 16
##XYDATA=(X++(Y..Y))
0 10 20,-5+7-8@A5J0jT  $$ AFFN, PAC, SQZ, DIF, DUP
$$ a whole comment line inside the data
9 B3 K T% U
14 B7 j
15 B6
##END=
)";

// The first data line gives 10, 20, -5, 7, -8 directly, then @ is 0 and A5 is 15; J0 adds 10 for
// 25, j takes off 1 for 24, and T applies that difference once more for 23. On the next line B3
// repeats 23 as a check and adds no point; K adds 2, T does so again, % adds 0 and U repeats that
// twice more: 25, 27, 27, 27, 27. B7 is again a check, j gives 26, and the last B6 only checks it.
const std::vector<double> kMixedY = {10, 20, -5, 7, -8, 0, 15, 25, 24, 23, 25, 27, 27, 27, 27, 26};

class JcampLineEnds : public ::testing::TestWithParam<const char*> {};

TEST_P(JcampLineEnds, ReadTheSame) {
    // A $$ comment runs to the end of its line, so an unrecognised line end would let the one in
    // the title swallow the records after it. The first case replaces "\n" by itself and reads the
    // text unchanged.
    const FileSpectrum read = read_jcamp(replaced(kMixed, "\n", GetParam()));
    EXPECT_EQ(read.title, "mixed forms");
    EXPECT_EQ(read.y, kMixedY);
    ASSERT_EQ(read.x.size(), 16u);
    for (std::size_t i = 0; i < read.x.size(); ++i) EXPECT_DOUBLE_EQ(read.x[i], static_cast<double>(i));
    EXPECT_EQ(read.observeMHz, 100);
}

INSTANTIATE_TEST_SUITE_P(Ends, JcampLineEnds, ::testing::Values("\n", "\r\n", "\r"),
                         [](const ::testing::TestParamInfo<const char*>& c) {
                             // Line-end characters cannot stand in a test name, so each gets a
                             // word. The copy into std::string makes == compare characters, not
                             // addresses.
                             const std::string end = c.param;
                             return end == "\n" ? "LF" : end == "\r\n" ? "CRLF" : "CR";
                         });

// A spectrometer's export: wrapped title, vendor records with multi-line
// values, observe frequency only as ##$SF, ppm, descending x, an X factor.
const char* const kVendor = R"(##TITLE= vendor export with a title
  wrapped onto a second line
##JCAMP-DX= 5.01 $$ written by a spectrometer
##DATA TYPE= NMR SPECTRUM
##DATA CLASS= XYDATA
##$RELAX=
##$XYZ= (0..7)
0 0 0 1 2 3 4 5
##$PULPROG= <zg30>
##$SF= 400.13
##$OFFSET= 12.5
##$BYTORDA= 0
##XUNITS= PPM
##YUNITS= ARBITRARY UNITS
##XFACTOR= 0.001
##YFACTOR= 1
##FIRSTX= 12.5
##LASTX= 9.0
##NPOINTS= 8
##XYDATA=(X++(Y..Y))
12500 100 200 300 400
10500 500 600 700 800
##END=
)";

// Seven intervals from 12.5 to 9.0 give a step of -0.5. The abscissas are in units of 0.001, so
// 12500 is 12.5 at point 0 and 10500 is 10.5 at point 4, in agreement with that step.
TEST(JcampReader, VendorRecordsAreSkippedAndSfStandsInForTheObserveFrequency) {
    const FileSpectrum read = read_jcamp(kVendor);
    // The wrapped line is joined with a single blank and loses its indentation.
    EXPECT_EQ(read.title, "vendor export with a title wrapped onto a second line");
    EXPECT_EQ(read.units, XUnits::Ppm);
    EXPECT_EQ(read.observeMHz, 400.13);
    EXPECT_EQ(read.observeLine, 10u);
    EXPECT_EQ(read.y, (std::vector<double>{100, 200, 300, 400, 500, 600, 700, 800}));
    ASSERT_EQ(read.x.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(read.x[i], 12.5 - 0.5 * static_cast<double>(i));
    // Vendor records are passed over without a note, including the array whose values fill a line
    // of their own.
    EXPECT_TRUE(read.unused.empty());
}

// A LINK file: a peak list block before the spectrum block, the observe
// frequency stated once in the outer block.
const char* const kLink = R"(##TITLE= link of two blocks
##JCAMP-DX= 5.01
##DATA TYPE= LINK
##BLOCKS= 2
##.OBSERVE FREQUENCY= 250
##TITLE= peak list
##JCAMP-DX= 5.01
##DATA TYPE= NMR PEAK TABLE
##BLOCK_ID= 1
##XUNITS= HZ
##PEAK TABLE= (XY..XY)
100, 5; 200, 7
##END=
##TITLE= the spectrum
##JCAMP-DX= 5.01
##DATA TYPE= NMR SPECTRUM
##BLOCK_ID= 2
##XUNITS= HZ
##FIRSTX= 10
##LASTX= 40
##NPOINTS= 4
##XYDATA=(X++(Y..Y))
10 1 2 3 4
##END=
##END=
)";

// The spectrum is the second inner block, so the reader has to choose by what a block holds, not
// take the first.
TEST(JcampReader, LinkFileGivesItsSpectrumBlock) {
    const FileSpectrum read = read_jcamp(kLink);
    EXPECT_EQ(read.title, "the spectrum");
    // The spectrum block states no frequency; 250 comes from the outer block.
    EXPECT_EQ(read.observeMHz, 250);
    EXPECT_EQ(read.x, (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(read.y, (std::vector<double>{1, 2, 3, 4}));
    // The line in the note is that of the skipped block's ##TITLE=.
    EXPECT_EQ(read.unused, (std::vector<std::string>{"block \"peak list\" at line 6 not read"}));
}

// Two spectra in one LINK: the first is read unless another is asked for by
// its number, and the file says how many it holds.
const char* const kTwoSpectra = R"(##TITLE= pair
##JCAMP-DX= 5.01
##DATA TYPE= LINK
##BLOCKS= 2
##TITLE= first
##DATA TYPE= NMR SPECTRUM
##.OBSERVE FREQUENCY= 100
##XUNITS= HZ
##FIRSTX= 10
##LASTX= 20
##XYDATA=(X++(Y..Y))
10 1 2
##END=
##TITLE= second
##DATA TYPE= NMR SPECTRUM
##.OBSERVE FREQUENCY= 100
##XUNITS= HZ
##FIRSTX= 30
##LASTX= 40
##XYDATA=(X++(Y..Y))
30 3 4
##END=
##END=
)";

TEST(JcampReader, ASpectrumOfSeveralIsChosenByItsNumber) {
    // `asked` is the argument and `read` the number that must be reported back, counted from 1.
    // Asking for 0 makes no choice and gives the first spectrum, just as 1 does.
    const struct {
        std::size_t asked;
        std::size_t read;
        double first_x;
        const char* other;
    } cases[] = {{0, 1, 10, "block \"second\" at line 14 not read"},
                 {1, 1, 10, "block \"second\" at line 14 not read"},
                 {2, 2, 30, "block \"first\" at line 5 not read"}};
    for (const auto& c : cases) {
        // Three cases run in one test, so a failure message needs the number asked for.
        SCOPED_TRACE(c.asked);
        const FileSpectrum read = read_jcamp(kTwoSpectra, c.asked);
        EXPECT_EQ(read.spectra, 2u);
        EXPECT_EQ(read.spectrum, c.read);
        EXPECT_EQ(read.x.front(), c.first_x);
        EXPECT_EQ(read.unused, (std::vector<std::string>{c.other}));
    }
    // A number past the last spectrum is refused; the reader does not fall back to the first.
    EXPECT_EQ(test::error_text([] { read_jcamp(kTwoSpectra, 3); }),
              "spectrum 3 was asked for, but the file holds 2 spectra");
}

// Read leniently, and said so: variables not named X and Y, a step that
// disagrees with the first and last x (which win).
TEST(JcampReader, LenientReadsAreNoted) {
    // Each variant below makes one replacement in this text, so its note can come from that change
    // alone.
    const std::string plain = R"(##TITLE= t
##JCAMP-DX= 5.01
##XUNITS= HZ
##FIRSTX= 10
##LASTX= 40
##DELTAX= 10
##XYDATA=(X++(Y..Y))
10 1 2 3 4
##END=
)";
    // The unchanged text must give no note, or the comparisons below would prove nothing.
    EXPECT_EQ(read_jcamp(plain).unused, std::vector<std::string>{});
    const FileSpectrum renamed = read_jcamp(replaced(plain, "(X++(Y..Y))", "(X++(Z..Z))"));
    EXPECT_EQ(renamed.y, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(renamed.unused, (std::vector<std::string>{"##XYDATA= at line 7 names its variables \"X\" and "
                                                        "\"Z\": read as x and y, as (X++(Y..Y))"}));
    // The ends give a step of (40 - 10) / 3 = 10, and x follows it; a step of 12.5 would put the
    // last point at 47.5.
    const FileSpectrum stepped = read_jcamp(replaced(plain, "##DELTAX= 10", "##DELTAX= 12.5"));
    EXPECT_EQ(stepped.x, (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(stepped.unused, (std::vector<std::string>{"##DELTAX= 12.5 at line 6 disagrees with ##FIRSTX= "
                                                        "and ##LASTX=, whose step 10 is used"}));
}

// A title is the file's text: echoed in a message, it is quoted by the one rule.
TEST(JcampReader, TitlesInMessagesAreQuoted) {
    // The characters go into the title of the block that is not read, as that title is what the
    // note echoes. ESC, BEL and the direction override U+202E must appear as visible escapes, so
    // that printing the note cannot act on a terminal.
    const std::string hostile = replaced(kTwoSpectra, "##TITLE= second", "##TITLE= \x1b]0;owned\x07\u202e");
    EXPECT_EQ(read_jcamp(hostile).unused,
              (std::vector<std::string>{"block \"\\x1b]0;owned\\x07\\u202e\" at line 14 not read"}));
    // A label, unlike a title, is refused when it holds such a character, and the message escapes
    // it in the same way.
    EXPECT_EQ(test::error_text([] { read_jcamp("##TITLE= t\n##X\x1bY= 1\n##END=\n"); }),
              "line 2: the label \"X\\x1bY\" holds a character other than printable ASCII");
}

// Real and imaginary pages, the imaginary one first: the reader must choose
// by the variable's name, not by order. Factors and first/last x per variable.
const char* const kNtuples = R"(##TITLE= real and imaginary pages
##JCAMP-DX= 5.00
##DATA TYPE= NMR SPECTRUM
##DATA CLASS= NTUPLES
##.OBSERVE FREQUENCY= 500
##.OBSERVE NUCLEUS= ^13C
##NTUPLES= NMR SPECTRUM
##VAR_NAME= FREQUENCY, SPECTRUM/REAL, SPECTRUM/IMAG, PAGE NUMBER
##SYMBOL= X, R, I, N
##VAR_TYPE= INDEPENDENT, DEPENDENT, DEPENDENT, PAGE
##VAR_FORM= AFFN, ASDF, ASDF, AFFN
##VAR_DIM= 8, 8, 8, 2
##UNITS= HZ, ARBITRARY UNITS, ARBITRARY UNITS,
##FIRST= 700, 0, 0, 1
##LAST= 0, 0, 0, 2
##FACTOR= 0.1, 2, 1, 1
##PAGE= N=1
##DATA TABLE= (X++(I..I)), XYDATA $$ imaginary
7000 A B C D
3000 E F G H
##PAGE= N=2
##NPOINTS= 8
##DATA TABLE= (X++(R..R)), XYDATA $$ real
7000@AJ%
4000Bl%TE
##END NTUPLES= NMR SPECTRUM
##END=
)";

// On page N=2 the first x is 7000 * 0.1 = 700, and seven intervals down to 0 give a step of -100.
// The first line is 0, 1, then J for 2 and % for 2 again. On the next, B only checks that 2, l
// takes off 3 for -1, % and T hold it for two more points, and E is 5. The factor 2 of variable R
// doubles them to 0, 2, 4, 4, -2, -2, -2, 10.
TEST(JcampReader, NtuplesGivesTheRealPage) {
    const FileSpectrum read = read_jcamp(kNtuples);
    EXPECT_EQ(read.units, XUnits::Hz);
    EXPECT_EQ(read.observeMHz, 500);
    // The caret in front of 13C is dropped.
    EXPECT_EQ(read.nucleus, "13C");
    EXPECT_EQ(read.x, (std::vector<double>{700, 600, 500, 400, 300, 200, 100, 0}));
    EXPECT_EQ(read.y, (std::vector<double>{0, 2, 4, 4, -2, -2, -2, 10}));
    // The page that was passed over is noted with its ##PAGE= value and line.
    EXPECT_EQ(read.unused,
              (std::vector<std::string>{"##PAGE= \"N=1\" at line 17: imaginary part, not read"}));
}

// Point pairs in any order, ';'-separated groups, exponents, factors.
const char* const kPoints = R"(##TITLE= points
##JCAMP-DX= 6.00
##DATA TYPE= NMR SPECTRUM
##DATA CLASS= XYPOINTS
##XUNITS= PPM
##YUNITS= ARBITRARY UNITS
##.OBSERVE FREQUENCY= 600
##XFACTOR= 1
##YFACTOR= 10
##NPOINTS= 4
##XYPOINTS=(XY..XY)
7.25, 1.5; 1.0, -2
3.5e0 4
2, 0.5E1 $$ a comment
##END=
)";

// ##YFACTOR= 10 turns 1.5, -2, 4 and 5 into 15, -20, 40 and 50. A comma or a blank may part x from
// y, and a semicolon or a line end parts the pairs.
TEST(JcampReader, PointTableKeepsTheFileOrder) {
    const FileSpectrum read = read_jcamp(kPoints);
    EXPECT_EQ(read.units, XUnits::Ppm);
    EXPECT_EQ(read.x, (std::vector<double>{7.25, 1, 3.5, 2}));
    EXPECT_EQ(read.y, (std::vector<double>{15, -20, 40, 50}));
}

// ---- Errors: each names the line and what was expected.

const char* const kBase = R"(##TITLE= base
##JCAMP-DX= 5.01
##DATA TYPE= NMR SPECTRUM
##XUNITS= HZ
##.OBSERVE FREQUENCY= 100
##FIRSTX= 0
##LASTX= 7
##NPOINTS= 8
##XYDATA=(X++(Y..Y))
0 A J K
2 D J%U K
7 G
##END=
)";

// The error cases break this text, so it has to be good by itself. The data start 1, 2, 4; D
// repeats the 4 as a check, J gives 5, % and U hold it for three more points, K gives 7, and G on
// the last line checks that 7.
TEST(JcampReader, ErrorBaseFileIsGood) {
    EXPECT_EQ(read_jcamp(kBase).y, (std::vector<double>{1, 2, 4, 5, 5, 5, 5, 7}));
}

// ---- Irregular endings that widely used exports write: read, with a note.

// kLink as some processing programs write it: the last inner block's ##END=
// ends the file, the LINK's own is missing.
const std::string kUnendedLink = replaced(kLink, "##END=\n##END=\n", "##END=\n");
const std::string kUnendedLinkNote =
    "the LINK block \"link of two blocks\" opened at line 1 has no ##END=; the file ends with the ##END= of "
    "its "
    "last inner block at line 24";
const std::string kPeakListNote = "block \"peak list\" at line 6 not read";

struct EndingCase {
    const char* name;
    std::string file;
    std::vector<double> y;
    // Compared as a whole, so the order counts: a missing ##END= comes first and blocks not read
    // come last.
    std::vector<std::string> notes;
};

TEST(JcampReader, IrregularEndingsAreReadWithANote) {
    const std::vector<long> ordinates = test::known_ordinates();
    // The y factor is left at its default, and the plain ordinates are expected back, so that
    // default must not scale them.
    const std::string written = test::jcamp_spectrum(ordinates, XyDataLayout{});
    const std::vector<double> written_y(ordinates.begin(), ordinates.end());
    const std::vector<double> link_y = {1, 2, 3, 4};
    const EndingCase cases[] = {
        {"LINK without its ##END=", kUnendedLink, link_y, {kUnendedLinkNote, kPeakListNote}},
        {"LINK without its ##END=, blank lines after",
         kUnendedLink + "\n \n\n",
         link_y,
         {kUnendedLinkNote, kPeakListNote}},
        {"LINK without its ##END=, text after",
         kUnendedLink + "\nexported by a processing program\n",
         link_y,
         {kUnendedLinkNote, "text after the last ##END= (from line 26) not read", kPeakListNote}},
        // One inner block where ##BLOCKS= promises two, and no outer ##END=:
        // as a widely used processing program exports a spectrum.
        {"LINK of one block declaring two, without its ##END=",
         "##TITLE= export\n##JCAMP-DX= 5.01\n##DATA TYPE= LINK\n##BLOCKS= 2\n" + std::string(kBase),
         {1, 2, 4, 5, 5, 5, 5, 7},
         {"the LINK block \"export\" opened at line 1 has no ##END=; the file ends with the ##END= of its "
          "last "
          "inner block at line 17",
          "the LINK block \"export\" declares ##BLOCKS= 2 but holds 1"}},
        {"LINK of two blocks declaring three, without its ##END=",
         replaced(kUnendedLink, "##BLOCKS= 2", "##BLOCKS= 3"),
         link_y,
         {kUnendedLinkNote, "the LINK block \"link of two blocks\" declares ##BLOCKS= 3 but holds 2",
          kPeakListNote}},
        {"text after the last ##END=",
         written + "processed 2026-12-01\nby someone\n",
         written_y,
         {"text after the last ##END= (from line " +
          std::to_string(std::count(written.begin(), written.end(), '\n') + 1) + ") not read"}},
        {"blank lines after the last ##END=", written + "\n\t\n\n", written_y, {}},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FileSpectrum read = read_jcamp(c.file);
        EXPECT_EQ(read.y, c.y);
        EXPECT_EQ(read.unused, c.notes);
    }
}

// kBase as the one block of a LINK that is never ended: its own faults are
// still faults.
const std::string kUnendedLinkOfBase =
    "##TITLE= link of one block\n##JCAMP-DX= 5.01\n##DATA TYPE= LINK\n##BLOCKS= 1\n" + std::string(kBase);

// The unnamed namespace keeps this type apart from an ErrorCase in another test source.
struct ErrorCase {
    const char* name;
    // Borrowed, not copied: it points at a literal or into a namespace-scope string such as
    // kUnendedLinkOfBase, which must stay alive and unchanged while the tests run.
    const char* base;
    // replaced() changes every match, so `from` must be long enough to hit the intended place
    // alone. An empty `to` removes the text, and the lines after a removed one move up.
    std::string from, to;  // one change that breaks the base file
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class JcampErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(JcampErrors, NameTheLineAndWhatWasExpected) {
    const ErrorCase& c = GetParam();
    const std::string file = replaced(c.base, c.from, c.to);
    // If a base file is edited so that `from` no longer occurs in it, the case would read the
    // unbroken file; this names the cause at once.
    ASSERT_NE(file, c.base) << "the change does not apply";
    EXPECT_EQ(test::error_text([&file] { read_jcamp(file); }), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, JcampErrors,
    ::testing::Values(
        ErrorCase{"y_check", kBase, "7 G", "7 H",
                  "line 12: Y-check failed: the line starts with 8 but the previous line ended with 7"},
        ErrorCase{
            "no_end", kBase, "##END=\n", "",
            "line 12: the file ends inside the block \"base\" opened at line 1: ##END= expected; is the file "
            "cut short?"},
        ErrorCase{"data_cut", kBase, "2 D J%U K\n7 G\n", "",
                  "line 8: ##NPOINTS= 8 but the data from line 9 hold 3 points"},
        ErrorCase{"more_than_npoints", kBase, "7 G", "7 G A",
                  "line 12: the data go on past the 8 points ##NPOINTS= gives"},
        ErrorCase{"npoints_not_whole", kBase, "##NPOINTS= 8", "##NPOINTS= 8.5",
                  "line 8: ##NPOINTS= 8.5: expected a whole number of points up to 16777216"},
        ErrorCase{
            "bad_character", kBase, "0 A J K", "0 A J K !",
            "line 10: unexpected character \"!\": expected a number, a blank or comma, or an SQZ, DIF or DUP "
            "character"},
        ErrorCase{"dup_with_nothing_before", kBase, "0 A J K", "0 U",
                  "line 10: DUP \"U\" with nothing before it to repeat"},
        ErrorCase{
            "x_check", kBase, "2 D J%U K", "4 D J%U K",
            "line 11: X check failed: the line's abscissa gives x = 4 but its first ordinate, point 3, lies "
            "at x = 2"},
        ErrorCase{
            "fid", kBase, "NMR SPECTRUM", "NMR FID",
            "line 3: processed spectra only: ##DATA TYPE= \"NMR FID\" is time-domain data, not a spectrum"},
        ErrorCase{"x_in_seconds", kBase, "##XUNITS= HZ", "##XUNITS= SECONDS",
                  "line 4: processed spectra only: x in \"SECONDS\" is time-domain data (an FID)"},
        ErrorCase{"other_x_units", kBase, "##XUNITS= HZ", "##XUNITS= 1/CM",
                  "line 4: ##XUNITS= \"1/CM\": expected HZ or PPM"},
        ErrorCase{"no_x_units", kBase, "##XUNITS= HZ\n", "",
                  "line 8: no ##XUNITS= before the data: expected HZ or PPM"},
        ErrorCase{"not_nmr", kBase, "NMR SPECTRUM", "INFRARED SPECTRUM",
                  "line 3: ##DATA TYPE= \"INFRARED SPECTRUM\": not an NMR spectrum"},
        ErrorCase{"two_dimensional", kBase, "NMR SPECTRUM", "nD NMR SPECTRUM",
                  "line 3: ##DATA TYPE= \"nD NMR SPECTRUM\": only 1D spectra are read"},
        ErrorCase{"infinite_first_x", kBase, "##FIRSTX= 0", "##FIRSTX= inf",
                  "line 6: ##FIRSTX= \"inf\" is not a finite number"},
        ErrorCase{"last_x_not_a_number", kBase, "##LASTX= 7", "##LASTX= seven",
                  "line 7: ##LASTX= expected a number, found \"seven\""},
        ErrorCase{"no_x_range", kBase, "##LASTX= 7", "##LASTX= 0",
                  "line 9: the first and last x (0, 0) span no usable range"},
        ErrorCase{"no_last_x", kBase, "##LASTX= 7\n", "",
                  "line 8: ##XYDATA= needs the last x (##LASTX=) or the step (##DELTAX=)"},
        ErrorCase{"y_factor_overflow", kBase, "##NPOINTS= 8\n", "##NPOINTS= 8\n##YFACTOR= 1e308\n",
                  "line 9: ##YFACTOR= 1e+308 scales the ordinates beyond the range of numbers"},
        ErrorCase{"observe_not_positive", kBase, "FREQUENCY= 100", "FREQUENCY= 0",
                  "line 5: ##.OBSERVE FREQUENCY= 0: expected a positive frequency in MHz"},
        ErrorCase{"wrong_table_form", kBase, "(X++(Y..Y))", "(XY..XY)",
                  "line 9: ##XYDATA= needs the form (X++(Y..Y))"},
        ErrorCase{"unknown_table_form", kBase, "(X++(Y..Y))", "(X++Y)",
                  "line 9: ##XYDATA= \"(X++Y)\": expected a table form such as (X++(Y..Y)) or (XY..XY)"},
        ErrorCase{"no_equals", kBase, "##XUNITS= HZ", "##XUNITS HZ",
                  "line 4: expected '=' after the label of the record \"##XUNITS HZ\""},
        ErrorCase{"record_outside_a_block", kBase, "##END=\n", "##END=\n##ORIGIN= late\n",
                  "line 14: ##ORIGIN= outside a block: expected ##TITLE= first"},
        ErrorCase{"text_between_blocks", kLink, "##END=\n##TITLE= the spectrum",
                  "##END=\nstray words\n##TITLE= the spectrum",
                  "line 14: expected a ##TITLE= record to open a block"},
        ErrorCase{
            "link_cut_in_its_last_block", kLink, "##END=\n##END=\n", "",
            "line 23: the file ends inside the block \"the spectrum\" opened at line 14: ##END= expected; is "
            "the file cut short?"},
        ErrorCase{"unended_link_y_check", kUnendedLinkOfBase.c_str(), "7 G", "7 H",
                  "line 16: Y-check failed: the line starts with 8 but the previous line ended with 7"},
        ErrorCase{"unended_link_data_cut", kUnendedLinkOfBase.c_str(), "2 D J%U K\n7 G\n", "",
                  "line 12: ##NPOINTS= 8 but the data from line 13 hold 3 points"},
        ErrorCase{"peaks_only", kBase, "##XYDATA=(X++(Y..Y))", "##PEAK TABLE=(XY..XY)",
                  "line 9: the file holds a peak table (##PEAK TABLE=), not a spectrum"},
        ErrorCase{"no_data", kBase, "##XYDATA=", "##XYDATAS=",
                  "no spectrum in the file: expected ##XYDATA=, ##XYPOINTS= or ##NTUPLES="},
        ErrorCase{"one_point", kBase, "##NPOINTS= 8\n##XYDATA=(X++(Y..Y))\n0 A J K\n2 D J%U K\n7 G\n",
                  "##XYDATA=(X++(Y..Y))\n0 A\n",
                  "line 8: the data hold 1 point; a spectrum needs at least 2"},
        ErrorCase{
            "ntuples_without_real_page", kNtuples, "(X++(R..R))", "(X++(I..I))",
            "line 7: ##NTUPLES= holds no real spectrum page: expected a ##DATA TABLE= such as (X++(R..R))"},
        ErrorCase{"ntuples_unknown_symbol", kNtuples, "(X++(R..R))", "(X++(Q..Q))",
                  "line 23: ##DATA TABLE= names the variable Q, which ##SYMBOL= does not list"},
        ErrorCase{"ntuples_without_end", kNtuples, "##END NTUPLES= NMR SPECTRUM\n", "",
                  "line 7: ##NTUPLES= has no ##END NTUPLES= after it"},
        ErrorCase{
            "ntuples_fid", kNtuples, "##DATA TYPE= NMR SPECTRUM", "##DATA TYPE= NMR FID",
            "line 3: processed spectra only: ##DATA TYPE= \"NMR FID\" is time-domain data, not a spectrum"},
        ErrorCase{"ntuples_time_axis", kNtuples, "##UNITS= HZ,", "##UNITS= SECONDS,",
                  "line 13: processed spectra only: x in \"SECONDS\" is time-domain data (an FID)"},
        ErrorCase{"ntuples_without_first_x", kNtuples, "##FIRST= 700,", "##FIRST= ,",
                  "line 23: ##DATA TABLE= needs the first x in ##FIRST="},
        ErrorCase{"ntuples_factor_not_a_number", kNtuples, "##FACTOR= 0.1,", "##FACTOR= tenth,",
                  "line 16: ##FACTOR= entry 1 expected a number, found \"tenth\""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tessaly
