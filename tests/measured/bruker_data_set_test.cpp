// Bruker processed 1D data read through read_measured_spectrum, from sets the
// test writer puts in a temporary experiment folder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bruker_test_writer.h"
#include "measured/measured_spectrum.h"
#include "measured_error_text.h"
#include "tests/case_names.h"

namespace tessaly {
namespace {

using test::BrukerSet;
using test::error_text;
using test::make_set;
using test::set_parameter;
using test::TempExperiment;

// 16 points, 10 ppm wide from 12.5 ppm: stored point i lies at 12.5 - 0.625 i
// ppm, exactly, so the axis is compared exactly.
constexpr std::size_t kPoints = 16;
constexpr std::size_t kPeak = 4;  // stored index of the tallest point: 12.5 - 4 * 0.625 = 10 ppm
constexpr double kPeakPpm = 10;

// Whole numbers that test every byte of a 32-bit integer and its sign.
std::vector<double> stored_values() {
    // Starts 0, -10581, 21162: 16909060 is 0x01020304 and leaves 10581 modulo 99991, and odd
    // points are negative. The refusal case intensity_beyond_range quotes the -10581, so a change
    // here changes that message too.
    std::vector<double> y(kPoints, 0);
    for (std::size_t i = 0; i < kPoints; ++i)
        y[i] = (i % 2 ? -1.0 : 1.0) * static_cast<double>(i * 16909060 % 99991);
    y[kPeak] = 2147483647;  // 0x7FFFFFFF
    // The lowest 32-bit integer, stored last and therefore first once the reader has put the
    // points in ascending order.
    y[kPoints - 1] = -2147483648.0;
    return y;
}

// ncProc is the power of two that scales the stored numbers: 3 multiplies them by 8, -2 by 0.25.
struct EncodingCase {
    const char* name;
    bool bigEndian;
    bool floats;
    int ncProc;
};

void PrintTo(const EncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class BrukerEncodings : public testing::TestWithParam<EncodingCase> {};

// Writes a full set to disk, reads it back by the folder's path and compares every point with ==.
// That works because the steps of the axis and the scales are exact in binary.
TEST_P(BrukerEncodings, GiveTheStoredValuesScaledOnTheAxis) {
    const EncodingCase& c = GetParam();
    std::vector<double> stored = stored_values();
    // Set before make_set() so that it reaches the file; an integer path could not give 0.1 back.
    if (c.floats) stored[1] = 0.1;  // not a whole number
    const BrukerSet set = make_set(stored, c.bigEndian, c.floats, c.ncProc);
    const TempExperiment experiment(c.name);
    experiment.write(set);
    const MeasuredSpectrum s = read_measured_spectrum(experiment.path().string(), {});
    ASSERT_EQ(s.y.size(), kPoints);
    EXPECT_EQ(s.observeMHz, 400);
    EXPECT_EQ(s.nucleus, "1H");
    EXPECT_EQ(s.title, "writer test set");
    const double scale = std::pow(2.0, c.ncProc);
    for (std::size_t k = 0; k < kPoints; ++k) {
        // The file runs from the highest shift down and the result from the lowest up: k = 0 is
        // stored point 15, at 12.5 - 9.375 = 3.125 ppm and 1250 Hz.
        const std::size_t i = kPoints - 1 - k;  // ascending order reverses the stored one
        EXPECT_EQ(s.ppm[k], 12.5 - 0.625 * static_cast<double>(i)) << "point " << k;
        EXPECT_EQ(s.hz[k], s.ppm[k] * 400) << "point " << k;
        EXPECT_EQ(s.y[k], stored[i] * scale) << "point " << k;
    }
    // Ties the intensities to the axis at one point known by hand: the peak at stored index 4
    // comes out at k = 11 and must lie at 10 ppm.
    const std::size_t tallest =
        static_cast<std::size_t>(std::max_element(s.y.begin(), s.y.end()) - s.y.begin());
    EXPECT_EQ(s.ppm[tallest], kPeakPpm);
}

// The first four cases cross both byte orders with both number types at scale 1; the last two add
// a positive and a negative exponent.
INSTANTIATE_TEST_SUITE_P(Table, BrukerEncodings,
                         testing::Values(EncodingCase{"int_little", false, false, 0},
                                         EncodingCase{"int_big", true, false, 0},
                                         EncodingCase{"float_little", false, true, 0},
                                         EncodingCase{"float_big", true, true, 0},
                                         EncodingCase{"int_little_nc3", false, false, 3},
                                         EncodingCase{"float_big_nc_minus2", true, true, -2}),
                         tessaly::test::MemberName());

// Bytes written out by hand, independent of the writer's encoding.
TEST(BrukerData, HandWrittenBytesDecode) {
    const TempExperiment experiment("bytes");
    // Two zeros only serve to give a complete set of two points; the loop below replaces its 1r
    // and the two parameters that say how to decode it.
    BrukerSet set = make_set({0, 0}, false, false, 0);
    experiment.write(set);
    struct Case {
        const char* order;
        const char* type;
        std::string bytes;
        std::vector<double> ascending;  // the second stored point first
    };
    // The lengths are given because the floats contain zero bytes, where a string built from a
    // bare literal would end. Two points take 8 bytes as integers and 16 as floats. 04 03 02 01
    // read from the low byte up is 0x01020304, or 16909060; it is stored first and so comes out
    // second.
    const Case cases[] = {
        {"0", "0", std::string("\x04\x03\x02\x01\xFE\xFF\xFF\xFF", 8), {-2, 16909060}},
        {"1", "0", std::string("\x01\x02\x03\x04\xFF\xFF\xFF\xFE", 8), {-2, 16909060}},
        {"1", "2", std::string("\x3F\xF0\0\0\0\0\0\0\xC0\x04\0\0\0\0\0\0", 16), {-2.5, 1}},
        {"0", "2", std::string("\0\0\0\0\0\0\xF0\x3F\0\0\0\0\0\0\x04\xC0", 16), {-2.5, 1}},
    };
    for (const Case& c : cases) {
        // set keeps its changes from one case to the next, so each case sets both parameters.
        set_parameter(set.procs, "BYTORDP", c.order);
        set_parameter(set.procs, "DTYPP", c.type);
        // Only procs and 1r are written again; the other files stay as the first write left them.
        experiment.write_file("pdata/1/procs", test::parameter_file(set.procs));
        experiment.write_file("pdata/1/1r", c.bytes);
        EXPECT_EQ(read_measured_spectrum(experiment.path().string(), {}).y, c.ascending)
            << "BYTORDP " << c.order << ", DTYPP " << c.type;
    }
}

// The same set given as the experiment, its pdata/N, or its 1r; another procno chosen.
TEST(BrukerData, EveryFormOfThePathReadsTheSameSet) {
    const TempExperiment experiment("forms");
    BrukerSet set = make_set(stored_values(), false, false, 0);
    experiment.write(set);
    // A copy with all intensities 7, written as pdata/2 with its own title, so that reading the
    // wrong processing shows in both the data and the title.
    BrukerSet other = set;
    other.stored.assign(kPoints, 7);
    experiment.write(other, 2, "second processing");
    // The reference comes from the experiment folder without a procno, which has to lead to
    // pdata/1.
    const std::vector<double> expected = read_measured_spectrum(experiment.path().string(), {}).y;
    // The folder pdata/1, the data file in it, and the folder with a trailing slash.
    for (const std::string& path :
         {experiment.processing().string(), (experiment.processing() / "1r").string(),
          experiment.processing().string() + "/"}) {
        const MeasuredSpectrum s = read_measured_spectrum(path, {});
        EXPECT_EQ(s.y, expected) << path;
        EXPECT_EQ(s.nucleus, "1H") << path;  // acqus found two levels up
        // Parameters a set always has and the reader does not need are no news.
        EXPECT_EQ(s.unused, std::vector<std::string>{}) << path;
        // One entry each for procs and acqus, as the next test spells out; a count of 2 shows that
        // both files were found from this path.
        EXPECT_EQ(s.details.size(), 2u) << path;
    }
    ReadOptions second;
    second.brukerProcno = 2;
    const MeasuredSpectrum s = read_measured_spectrum(experiment.path().string(), second);
    EXPECT_EQ(s.y, std::vector<double>(kPoints, 7));
    EXPECT_EQ(s.title, "second processing");
}

// Irregularities are notes; the parameters every set has and the reader does
// not use are details, listed apart.
TEST(BrukerData, NotesSumUpWhatWasNotRead) {
    // Sets up three irregularities at once: a missing DTYPP, an imaginary part beside the data,
    // and a frequency given by the caller that differs from the file's. Both lists are compared
    // whole, so the order of the notes matters as well as their wording.
    const TempExperiment experiment("notes");
    BrukerSet set = make_set(stored_values(), false, false, 0);
    // The data were written as integers, which is also what the reader falls back on, so the set
    // stays readable.
    test::remove_parameter(set.procs, "DTYPP");
    experiment.write(set);
    experiment.write_file("pdata/1/1i", test::data_bytes(set));
    ReadOptions options;
    options.observeMHz = 500;
    const MeasuredSpectrum s = read_measured_spectrum(experiment.path().string(), options);
    const std::string procs = "\"" + (experiment.processing() / "procs").string() + "\"";
    // Line numbers in the messages count lines of the procs file the test writer produces; a
    // parameter put in ahead of SF there would shift the 9 here and numbers in the refusal table.
    EXPECT_EQ(s.unused,
              (std::vector<std::string>{
                  procs + ": no ##$DTYPP=, 1r read as 32-bit integers",
                  "\"" + (experiment.processing() / "1i").string() + "\" (the imaginary part) not read",
                  "observe frequency 400 MHz of " + procs + " line 9 replaced by the 500 MHz given"}));
    EXPECT_EQ(
        s.details,
        (std::vector<std::string>{
            procs + ": 3 parameters not used ($ABSF1, $TI, $XDIM), 1 of them arrays; 1 $$ comment line "
                    "skipped",
            "\"" + (experiment.path() / "acqus").string() +
                "\": 2 parameters not used ($SFO1, $P), 1 of them arrays; 2 $$ comment lines skipped"}));
    EXPECT_EQ(s.ppm.back(), 12.5);  // the axis stays the file's; only Hz follow the frequency given
    // 12.5 ppm at the given 500 MHz is 6250 Hz, where the file's own 400 MHz would give 5000.
    EXPECT_EQ(s.hz.back(), 12.5 * 500);
}

// procs and 1r lie directly in the temporary folder, with no pdata/N above them, so there is no
// acqus to take the nucleus from and no title. The set is still read; the gap is reported as a
// note, and only the last note is checked.
TEST(BrukerData, A1rAloneHasNoNucleusAndSaysSo) {
    const TempExperiment experiment("alone");
    const BrukerSet set = make_set(stored_values(), false, false, 0);
    experiment.write_file("procs", test::parameter_file(set.procs));
    experiment.write_file("1r", test::data_bytes(set));
    const MeasuredSpectrum s = read_measured_spectrum((experiment.path() / "1r").string(), {});
    EXPECT_EQ(s.nucleus, "");
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.unused.back(),
              "no acqus (the data are not in pdata/N of an experiment): the nucleus is unknown");
}

// A good set spoiled: parameters changed, files removed and added.
struct RefusalCase {
    // Serves as the test name and, after "refused_", as the name given to the temporary
    // experiment.
    const char* name;
    test::Parameters procs, acqus;  // set, or removed where the value is empty
    std::vector<std::string> removed;
    std::vector<std::string> added;  // empty files
    std::string read;                // relative to the experiment folder; empty: the folder itself
    std::string message;             // "{exp}" stands for the experiment folder
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// Replaces every {exp}, 5 characters long, searching from the start again each time; the folder's
// path must therefore not contain {exp} itself, or the loop would not end.
std::string with_folder(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find("{exp}")) != std::string::npos;) text.replace(at, 5, folder);
    return text;
}

// An empty value means removal, so a case cannot set a parameter to nothing; leaving a parameter
// out of the list keeps the good value.
void change(test::Parameters& parameters, const test::Parameters& changes) {
    for (const auto& [name, value] : changes)
        if (value.empty())
            test::remove_parameter(parameters, name);
        else
            set_parameter(parameters, name, value);
}

class BrukerRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(BrukerRefusals, SayWhy) {
    const RefusalCase& c = GetParam();
    const TempExperiment experiment(std::string("refused_") + c.name);
    BrukerSet set = make_set(stored_values(), false, false, 0);
    change(set.procs, c.procs);
    change(set.acqus, c.acqus);
    // Parameters are changed before the set is written, files after it. Removal comes before
    // addition, so a case can take away pdata/1 and then put other processing folders in its
    // place.
    experiment.write(set);
    for (const std::string& file : c.removed) experiment.remove(file);
    for (const std::string& file : c.added) experiment.write_file(file, "");
    // Joining an empty read adds a trailing separator to the folder's path, while the messages
    // quote the folder without one.
    const std::string path = (experiment.path() / c.read).string();
    // The whole message is compared, with the real folder put in for {exp}, so any change of
    // wording in the reader has to be made in the table too.
    EXPECT_EQ(error_text([&] { read_measured_spectrum(path, {}); }),
              with_folder(c.message, experiment.path().string()));
}

// Shared ending of the raw-data messages. The table wraps it in std::string because a literal and
// a char pointer cannot be joined with +.
const char* const kRaw = ": processed data needed; process it first";

// Added files are empty, so the 2rr, proc2s and ser cases rest on a file being there, not on its
// contents. In size_of_1r the 16 integers fill 64 bytes, and calling them 64-bit floats asks for
// 128. In no_such_procno the folders are listed by number, 3 before 12, where plain text order
// would turn them round. In fid_only removing pdata leaves the writer's fid as the only data.
// Points in messages count from 1, so stored index 1 is reported as point 2.
INSTANTIATE_TEST_SUITE_P(
    Table, BrukerRefusals,
    testing::Values(
        RefusalCase{"fid_only",
                    {},
                    {},
                    {"pdata"},
                    {},
                    "",
                    "\"{exp}\" holds raw time-domain data (fid) but no processed spectrum (pdata/1/1r)" +
                        std::string(kRaw)},
        RefusalCase{"processing_without_1r",
                    {},
                    {},
                    {"pdata/1/1r"},
                    {},
                    "",
                    "\"{exp}\" holds raw time-domain data (fid) but no processed spectrum "
                    "(\"{exp}/pdata/1/1r\")" +
                        std::string(kRaw)},
        RefusalCase{
            "fid_given", {}, {}, {}, {}, "fid", "\"{exp}/fid\" is raw time-domain data" + std::string(kRaw)},
        RefusalCase{"ser_only",
                    {},
                    {},
                    {"pdata", "fid"},
                    {"ser"},
                    "",
                    "\"{exp}\" holds raw time-domain data (ser) but no processed spectrum (pdata/1/1r)" +
                        std::string(kRaw)},
        RefusalCase{"2rr",
                    {},
                    {},
                    {},
                    {"pdata/1/2rr"},
                    "",
                    "\"{exp}/pdata/1\" holds 2D data (2rr): only 1D spectra are read"},
        RefusalCase{"proc2s",
                    {},
                    {},
                    {},
                    {"pdata/1/proc2s"},
                    "pdata/1/1r",
                    "\"{exp}/pdata/1\" holds 2D data (proc2s): only 1D spectra are read"},
        RefusalCase{
            "procs_of_2d",
            {{"PPARMOD", "1"}},
            {},
            {},
            {},
            "",
            "\"{exp}/pdata/1/procs\", line 15: ##$PPARMOD= 1: a 2D data set; only 1D spectra are read"},
        RefusalCase{"size_of_1r",
                    {{"DTYPP", "2"}},
                    {},
                    {},
                    {},
                    "pdata/1/1r",
                    "\"{exp}/pdata/1/1r\": has 64 bytes, but 16 points (##$SI=) of 64-bit floats need 128"},
        RefusalCase{"no_procs",
                    {},
                    {},
                    {"pdata/1/procs"},
                    {},
                    "pdata/1",
                    "no procs beside \"{exp}/pdata/1/1r\": its processing parameters are needed to read it"},
        RefusalCase{"no_such_procno",
                    {},
                    {},
                    {"pdata/1"},
                    {"pdata/12/1r", "pdata/3/1r"},
                    "",
                    "no pdata/1 in \"{exp}\": it has pdata/3, pdata/12; choose one of them"},
        RefusalCase{"no_data_set",
                    {},
                    {},
                    {},
                    {"notes/readme.txt"},
                    "notes",
                    "\"{exp}/notes\" is a folder but no Bruker data set: expected an experiment folder "
                    "(acqus, pdata/1) or a processing folder (1r, procs)"},
        RefusalCase{"acqus_of_another_nucleus",
                    {},
                    {{"BF1", "100.6"}},
                    {},
                    {},
                    "",
                    "\"{exp}/acqus\", line 7: ##$BF1= 100.6 MHz is far from the 400 MHz (##$SF=) of "
                    "\"{exp}/pdata/1/procs\": expected the parameters of one experiment"},
        RefusalCase{"byte_order",
                    {{"BYTORDP", "2"}},
                    {},
                    {},
                    {},
                    "",
                    "\"{exp}/pdata/1/procs\", line 12: ##$BYTORDP= 2: expected 0 (little endian) or 1 (big "
                    "endian)"},
        RefusalCase{
            "data_type",
            {{"DTYPP", "1"}},
            {},
            {},
            {},
            "",
            "\"{exp}/pdata/1/procs\", line 13: ##$DTYPP= 1: expected 0 (32-bit integers) or 2 (64-bit "
            "floats)"},
        RefusalCase{"no_frequency",
                    {{"SF", ""}},
                    {},
                    {},
                    {},
                    "",
                    "\"{exp}/pdata/1/procs\": no ##$SF=: expected the spectrometer frequency in MHz"},
        RefusalCase{"one_point",
                    {{"SI", "1"}},
                    {},
                    {},
                    {},
                    "",
                    "\"{exp}/pdata/1/procs\", line 8: ##$SI= 1: expected from 2 to 16777216 points"},
        RefusalCase{"no_nucleus",
                    {},
                    {{"NUC1", ""}},
                    {},
                    {},
                    "",
                    "\"{exp}/acqus\": no ##$NUC1=: expected the observed nucleus, as <1H>"},
        // Any intensity but 0 times 2^1100 is beyond double's range; point 1 is 0.
        RefusalCase{"intensity_beyond_range",
                    {{"NC_proc", "1100"}},
                    {},
                    {},
                    {},
                    "",
                    "\"{exp}/pdata/1/1r\": point 2 (-10581 scaled by 2^1100) is not a finite number"}),
    tessaly::test::MemberName());

}  // namespace
}  // namespace tessaly
