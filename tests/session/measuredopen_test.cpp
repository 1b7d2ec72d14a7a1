// Opening a measured spectrum for an overlay or a fit: what a file lacks
// comes back as a kind, every refusal names the file, and a nominal
// spectrometer frequency is matched while another instrument is refused.
#include "session/measuredopen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "text/quoting.h"

namespace {

using tessaly::MeasuredLack;

// A file in the test's temporary folder, removed with the fixture.
class TempFile {
  public:
    // The stream is a temporary that dies at the end of the statement, so the text is flushed and
    // the file closed before a test opens it. Binary mode keeps each \n a single byte on every
    // platform.
    TempFile(const std::string& name, const std::string& text)
        : path_(testing::TempDir() + "/" + name) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The name serves twice, as the stem of the temporary file and as the suffix of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct LackCase {
    const char* name;
    const char* text;
    double simulationMHz;
    MeasuredLack lack;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const LackCase& c, std::ostream* os) {
    *os << c.name;
}

class WhatAFileLacks : public testing::TestWithParam<LackCase> {};

TEST_P(WhatAFileLacks, IsAKindAndTheMessageNamesTheFile) {
    const TempFile file(std::string(GetParam().name) + ".csv", GetParam().text);
    try {
        tessaly::open_measured_spectrum(file.path(), {}, GetParam().simulationMHz);
        FAIL() << "nothing thrown";
    } catch (const tessaly::MeasuredOpenError& e) {
        EXPECT_EQ(e.lack(), GetParam().lack) << e.what();
        // A search backwards from position 0 can match only at the start, so 0 means the message
        // begins with the path and a colon; a path further in gives npos.
        EXPECT_EQ(std::string(e.what()).rfind(file.path() + ": ", 0), 0u) << e.what();
    }
}

// With 0.0 as the simulation's frequency, the hz file has no source for one. The broken file has
// both units and frequency, but its last row holds an x where a number belongs, so the kind is
// Nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, WhatAFileLacks,
    testing::Values(LackCase{"no_units", "1,2\n3,4\n", 500.0, MeasuredLack::XUnits},
                    LackCase{"hz_without_frequency", "hz,y\n1,2\n3,4\n", 0.0, MeasuredLack::ObserveFrequency},
                    LackCase{"broken", "ppm,y\n1,2\n3,x\n", 500.0, MeasuredLack::Nothing}),
    [](const testing::TestParamInfo<LackCase>& p) { return p.param.name; });

TEST(OpenMeasured, PpmFileTakesTheSimulationsFrequencyForItsHz) {
    const TempFile file("ppm.csv", "ppm,y\n1,2\n3,4\n");
    const tessaly::MeasuredSpectrum s = tessaly::open_measured_spectrum(file.path(), {}, 400.0);
    EXPECT_EQ(s.observeMHz, 400.0);
    // The last point is at 3 ppm, and 3 × 400 MHz = 1200 Hz, exact in double precision, hence the
    // plain equality.
    EXPECT_EQ(s.hz.back(), 1200.0);
}

// One group of a single proton at 1 ppm; its 1H is the nucleus the refusal of carbon data quotes.
tessaly::SpinSystem proton_at(double mhz) {
    tessaly::SpinSystem system;
    system.settings.frequency = mhz;
    system.groups.push_back({"A", 1.0, 1, "1H"});
    return system;
}

tessaly::MeasuredSpectrum recorded_at(double mhz) {
    tessaly::MeasuredSpectrum measured;
    measured.observeMHz = mhz;
    return measured;
}

struct FrequencyCase {
    const char* name;
    double systemMHz;
    double measuredMHz;
    double simulatedMHz;  // the frequency the system is simulated at; 0: refused
    // Read only for matched cases, since the test returns early for a refused one.
    bool noted;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) {
    *os << c.name;
}

class NominalFrequency : public testing::TestWithParam<FrequencyCase> {};

TEST_P(NominalFrequency, IsMatchedWithinHalfAPercentAndRefusedBeyond) {
    const FrequencyCase& c = GetParam();
    std::string note;
    if (c.simulatedMHz == 0.0) {
        try {
            tessaly::at_measured_frequency(proton_at(c.systemMHz), recorded_at(c.measuredMHz), &note);
            // FAIL records the failure and returns from the test; it throws nothing, so the
            // handler below cannot catch it.
            FAIL() << "nothing thrown";
        } catch (const tessaly::FrequencyMismatchError& e) {
            const std::string text = e.what();
            // Formatting the expected numbers with message_number ties the check to the values,
            // not to a number of digits fixed here.
            EXPECT_NE(text.find(tessaly::message_number(c.systemMHz) + " MHz"), std::string::npos) << text;
            EXPECT_NE(text.find(tessaly::message_number(c.measuredMHz) + " MHz"), std::string::npos) << text;
        }
        return;
    }
    const tessaly::SpinSystem matched =
        tessaly::at_measured_frequency(proton_at(c.systemMHz), recorded_at(c.measuredMHz), &note);
    EXPECT_DOUBLE_EQ(matched.settings.frequency, c.simulatedMHz);
    EXPECT_EQ(!note.empty(), c.noted) << note;
}

// Half a percent of 600 MHz is 3 MHz: 602.9 lies 2.9 away and is matched, 603.1 lies 3.1 away and
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Instruments, NominalFrequency,
    testing::Values(FrequencyCase{"same", 500.0, 500.0, 500.0, false},
                    FrequencyCase{"nominal", 600.0, 600.1329, 600.1329, true},
                    FrequencyCase{"just_within", 600.0, 602.9, 602.9, true},
                    FrequencyCase{"just_beyond", 600.0, 603.1, 0.0, false},
                    FrequencyCase{"other_instrument", 100.0, 500.0, 0.0, false}),
    [](const testing::TestParamInfo<FrequencyCase>& p) { return p.param.name; });

TEST(NominalFrequency, AnotherNucleusIsRefusedNamingBoth) {
    // The frequencies differ as well, 125 against 500, so the exact text expected below also shows
    // that the nucleus is reported ahead of the frequency.
    tessaly::MeasuredSpectrum carbon = recorded_at(125.0);
    carbon.nucleus = "13C";
    try {
        tessaly::at_measured_frequency(proton_at(500.0), carbon);
        FAIL() << "nothing thrown";
    } catch (const tessaly::FrequencyMismatchError& e) {
        EXPECT_STREQ(e.what(), "the measured spectrum is of \"13C\" but the spin system observes \"1H\"");
    }
}

}  // namespace
