/*
 * Checks that spectra given as JCAMP-DX or CSV text, or as a file on disk, come out with x
 * ascending in both ppm and Hz and each ordinate still at its own x. Most tests hand text straight
 * to parse_measured_spectrum; the last two go through read_measured_spectrum and real paths in the
 * temporary folder. The observe frequency links the two x scales, so several tests fix where it
 * comes from: the options, the file, or an assumed value. Refusals are compared as whole messages,
 * so a change of wording in the reader has to be made here too.
 */
#include "measured/measured_spectrum.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jcamp_test_writer.h"
#include "measured_error_text.h"

namespace tessaly {
namespace {

using test::error_text;

// A file of its own in the test's temporary folder, removed afterwards.
class TempFile {
  public:
    // Nothing is created here. The path depends on the name alone, so tests that may run at the
    // same time need different names.
    explicit TempFile(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / ("tessaly_measured_" + name)) {}
    // Removing a path that does not exist is no error, so an object whose file was never written
    // can be destroyed as well.
    ~TempFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the caller reads it. Binary mode keeps the line ends as given.
    void write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }

  private:
    std::filesystem::path path_;
};

// The 196 ordinates run from 2000 Hz down to 1902.5 Hz in the file, so the result must start at
// 1902.5 with the file's last ordinate. An x axis turned round without its ordinates would fail
// here.
TEST(MeasuredSpectrum, JcampDescendingInHzComesOutAscendingWithPpm) {
    const std::vector<long> ordinates = test::known_ordinates();
    const test::XyDataLayout layout{test::YForm::DifDup, 2000, -0.5, 1, 80};
    const MeasuredSpectrum s = parse_measured_spectrum(test::jcamp_spectrum(ordinates, layout), {});
    const std::size_t n = ordinates.size();
    ASSERT_EQ(s.hz.size(), n);
    ASSERT_EQ(s.ppm.size(), n);
    ASSERT_EQ(s.y.size(), n);
    EXPECT_EQ(s.title, "writer test spectrum");
    // The file says ^1H; the caret is not part of the result.
    EXPECT_EQ(s.nucleus, "1H");
    EXPECT_EQ(s.observeMHz, 400);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = n - 1 - i;  // the file's point
        ASSERT_NEAR(s.hz[i], 2000 - 0.5 * static_cast<double>(from), 1e-9);
        ASSERT_EQ(s.ppm[i], s.hz[i] / 400);
        ASSERT_EQ(s.y[i], static_cast<double>(ordinates[from]));
    }
}

// The two points at x = 2 show that the sort is stable: 20 stands before 21 in the text and must
// stay there. Hz is ppm times the 500 MHz given.
TEST(MeasuredSpectrum, CsvInPpmIsSortedWithItsOrdinatesAndGetsHz) {
    ReadOptions options;
    options.observeMHz = 500;
    const MeasuredSpectrum s = parse_measured_spectrum("ppm,y\n2,20\n1,10\n3,30\n2,21\n", options);
    EXPECT_EQ(s.ppm, (std::vector<double>{1, 2, 2, 3}));
    EXPECT_EQ(s.y, (std::vector<double>{10, 20, 21, 30}));  // equal x keep the file's order
    EXPECT_EQ(s.hz, (std::vector<double>{500, 1000, 1000, 1500}));
    EXPECT_TRUE(s.title.empty());
}

TEST(MeasuredSpectrum, CsvUnitsComeFromTheOptionsWhenTheFileSaysNone) {
    ReadOptions options;
    options.csvUnits = XUnits::Hz;
    options.observeMHz = 100;
    const MeasuredSpectrum s = parse_measured_spectrum("100\t1\n200\t2\n", options);
    EXPECT_EQ(s.hz, (std::vector<double>{100, 200}));
    EXPECT_EQ(s.ppm, (std::vector<double>{1, 2}));
}

const char* const kSmallJcamp = R"(##TITLE= small
##JCAMP-DX= 5.01
##DATA TYPE= NMR SPECTRUM
##XUNITS= PPM
##.OBSERVE FREQUENCY= 400.13
##FIRSTX= 1
##LASTX= 2
##NPOINTS= 2
##XYDATA=(X++(Y..Y))
1 5 6
##END=
)";

// In a literal a hex escape takes in every hex digit that follows, so the text right after the
// byte order mark must not begin with 0 to 9 or a to f.
TEST(MeasuredSpectrum, KindIsToldPastAByteOrderMarkAndLeadingComments) {
    ReadOptions options;
    options.observeMHz = 100;
    EXPECT_EQ(parse_measured_spectrum("\xEF\xBB\xBFppm,y\n1,2\n3,4\n", options).ppm,
              (std::vector<double>{1, 3}));
    EXPECT_EQ(
        parse_measured_spectrum("\xEF\xBB\xBF\n$$ written by hand\n" + std::string(kSmallJcamp), options)
            .title,
        "small");
}

TEST(MeasuredSpectrum, GivenObserveFrequencyReplacesTheFilesAndSaysSo) {
    ReadOptions options;
    options.observeMHz = 600;
    const MeasuredSpectrum s = parse_measured_spectrum(kSmallJcamp, options);
    EXPECT_EQ(s.observeMHz, 600);
    EXPECT_EQ(s.hz, (std::vector<double>{600, 1200}));
    EXPECT_EQ(
        s.unused,
        (std::vector<std::string>{"observe frequency 400.13 MHz of line 5 replaced by the 600 MHz given"}));
    // A given frequency equal to the file's replaces nothing, so nothing is reported.
    options.observeMHz = 400.13;
    EXPECT_TRUE(parse_measured_spectrum(kSmallJcamp, options).unused.empty());
}

TEST(MeasuredSpectrum, ErrorsOfTheWholeFileOrTheOptions) {
    ReadOptions ppm;
    ppm.csvUnits = XUnits::Ppm;
    EXPECT_EQ(error_text([&] { parse_measured_spectrum("1,2\n3,4\n", ppm); }),
              "no observe frequency: the file does not give one; give it (MHz)");
    // The file has a valid frequency of its own, yet the bad option is refused rather than passed
    // over.
    ReadOptions negative;
    negative.observeMHz = -400;
    EXPECT_EQ(error_text([&] { parse_measured_spectrum(kSmallJcamp, negative); }),
              "the observe frequency given, -400 MHz, must be a positive number of MHz");
    // 1e10 ppm times 1e300 MHz is 1e310, above the largest double of about 1.8e308.
    ReadOptions huge = ppm;
    huge.observeMHz = 1e300;
    EXPECT_EQ(error_text([&] { parse_measured_spectrum("1e10,1\n2,2\n", huge); }),
              "x = 10000000000 ppm is beyond the range of numbers once converted");
    // The empty text gives no frequency either; the message expected fixes that the lack of points
    // is what gets reported.
    EXPECT_EQ(error_text([] { parse_measured_spectrum("", {}); }),
              "the data hold 0 points; a spectrum needs at least 2");
}

// An assumed frequency only fills in the Hz of a file in ppm.
TEST(MeasuredSpectrum, AnAssumedFrequencyServesOnlyPpm) {
    ReadOptions ppm;
    ppm.csvUnits = XUnits::Ppm;
    ppm.assumedObserveMHz = 500;
    const MeasuredSpectrum s = parse_measured_spectrum("1,2\n3,4\n", ppm);
    EXPECT_EQ(s.hz, (std::vector<double>{500, 1500}));
    EXPECT_EQ(s.unused,
              (std::vector<std::string>{"no observe frequency in the file: 500 MHz assumed for its Hz"}));
    // Only the unit changes. The assumed value may not turn Hz into ppm, so the same text is now
    // refused.
    ReadOptions hz = ppm;
    hz.csvUnits = XUnits::Hz;
    EXPECT_EQ(error_text([&] { parse_measured_spectrum("1,2\n3,4\n", hz); }),
              "no observe frequency: the file does not give one; give it (MHz)");
    EXPECT_EQ(parse_measured_spectrum(kSmallJcamp, ppm).observeMHz, 400.13);  // the file's wins
}

TEST(MeasuredSpectrum, FileIsReadWhole) {
    const TempFile file("small.jdx");
    file.write(kSmallJcamp);
    const MeasuredSpectrum s = read_measured_spectrum(file.path(), {});
    EXPECT_EQ(s.ppm, (std::vector<double>{1, 2}));
    EXPECT_EQ(s.y, (std::vector<double>{5, 6}));
    EXPECT_EQ(s.title, "small");
}

TEST(MeasuredSpectrum, FileErrorsNameTheFile) {
    const TempFile missing("missing.jdx");
    EXPECT_EQ(error_text([&] { read_measured_spectrum(missing.path(), {}); }),
              "cannot open \"" + missing.path() + "\": " + std::strerror(ENOENT));
    // A folder is read as a Bruker data set (bruker_data_set_test.cpp); an empty one is none.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessaly_measured_folder";
    // No error if the folder is left over from an earlier run. The removal at the end works only
    // on an empty folder.
    std::filesystem::create_directories(folder);
    EXPECT_EQ(
        error_text([&] { read_measured_spectrum(folder.string(), {}); }),
        "\"" + folder.string() +
            "\" is a folder but no Bruker data set: expected an experiment folder (acqus, pdata/1) or a "
            "processing folder (1r, procs)");
    std::filesystem::remove(folder);
    // A FIFO without a writer would block the read for ever: refused at once.
    const TempFile fifo("fifo.jdx");
    // mkfifo fails if the path exists already, so the test stops here instead of judging the wrong
    // kind of file.
    ASSERT_EQ(::mkfifo(fifo.path().c_str(), 0600), 0);
    EXPECT_EQ(error_text([&] { read_measured_spectrum(fifo.path(), {}); }),
              "\"" + fifo.path() + "\" is a FIFO (named pipe), not a regular file");
    // Sparse: the size is refused before anything is read.
    const TempFile large("large.jdx");
    // resize_file needs an existing file, so an empty one is made first.
    large.write("");
    // One byte over the limit: 256 MB is 268435456 bytes. The message below holds the number in
    // full and has to follow any change of the constant.
    std::filesystem::resize_file(large.path(), kMaxMeasuredFileBytes + 1);
    EXPECT_EQ(error_text([&] { read_measured_spectrum(large.path(), {}); }),
              "\"" + large.path() + "\" has 268435457 bytes; a spectrum file may have at most 256 MB");
}

}  // namespace
}  // namespace tessaly
