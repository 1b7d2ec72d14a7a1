// A fit as both programs run it: a spin system written for a nominal 600 MHz
// fitted to a spectrum recorded at 600.1329 MHz finds the system that made
// it, a molecule beyond the block path is fitted by its clusters, and the
// report words the verdict.
#include "session/fitsession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "session/measuredopen.h"
#include "simulation/blockspectrum.h"
#include "simulation/moleculelines.h"
#include "simulation/spinsystemfile.h"

namespace {

constexpr double kRecordedMHz = 600.1329;
constexpr double kShiftTolerance = 2e-4;     // ppm
constexpr double kCouplingTolerance = 0.05;  // Hz

tessaly::SpinSystem ab_system(double mhz, double shiftB, double j) {
    tessaly::SpinSystem system;
    system.settings.frequency = mhz;
    system.settings.lineWidth = 1.0;
    system.groups = {{"A", 2.00, 1, "1H"}, {"B", shiftB, 1, "1H"}};
    system.couplings = {{0, 1, j}};
    return system;
}

// Lorentzians of the block path's lines on 4096 points from 1.9 to 2.2 ppm;
// computed here directly, not by the fit's own line shapes.
tessaly::MeasuredSpectrum recorded(const tessaly::SpinSystem& truth) {
    tessaly::MeasuredSpectrum m;
    m.observeMHz = truth.settings.frequency;
    const double w = truth.settings.lineWidth;
    for (int k = 0; k < 4096; ++k) {
        const double ppm = 1.9 + 0.3 * k / 4095.0;
        double y = 0.0;
        for (const tessaly::StampedLine& line : tessaly::block_stamped_lines(truth)) {
            const double u = ppm * m.observeMHz - line.frequency;
            y += line.amplitude / (1.0 + 4.0 * u * u / (w * w));
        }
        m.ppm.push_back(ppm);
        m.hz.push_back(ppm * m.observeMHz);
        m.y.push_back(y);
    }
    return m;
}

TEST(FitSession, NominalFrequencyFitsTheRecordedSpectrum) {
    const tessaly::MeasuredSpectrum measured = recorded(ab_system(kRecordedMHz, 2.05, 8.0));
    std::string note;
    tessaly::FitRequest request = tessaly::fit_request(ab_system(600.0, 2.06, 7.0), measured, &note);
    EXPECT_NE(note.find("600.1329 MHz"), std::string::npos) << note;
    request.loss = tessaly::Loss::None;
    const tessaly::FitResult result = tessaly::run_fit(request);
    ASSERT_TRUE(result.converged) << result.message;
    EXPECT_NEAR(result.fitted.groups[0].shift, 2.00, kShiftTolerance);
    EXPECT_NEAR(result.fitted.groups[1].shift, 2.05, kShiftTolerance);
    EXPECT_NEAR(result.fitted.couplings[0].j, 8.0, kCouplingTolerance);
    EXPECT_EQ(result.fitted.settings.frequency, kRecordedMHz);

    const std::string table = tessaly::fit_report_table(result);
    EXPECT_EQ(table.rfind("#parameter", 0), 0u) << table;
    EXPECT_NE(table.find("\n A-B "), std::string::npos) << table;
    EXPECT_NE(table.find("; converged\n"), std::string::npos) << table;
    EXPECT_EQ(tessaly::fit_verdict(result).rfind("Converged, residual ", 0), 0u);
}

// A made-up 20-proton molecule, CH3-(CH2)7-O-CO-CH3 with the fourth CH2
// diastereotopic, shifts spread over 0.9-4 ppm at 500 MHz: 2^20 states,
// beyond the block path, and its CH2-CH2 couplings too strong for a
// tolerance of 0.05 Hz within the cluster limit, as real chains are.
tessaly::SpinSystem chain_molecule() {
    tessaly::SpinSystem system;
    system.settings.frequency = 500.0;
    system.settings.lineWidth = 1.2;
    system.groups = {{"H1", 0.88, 3, "1H"},  {"H2", 1.32, 2, "1H"},  {"H3", 1.76, 2, "1H"},
                     {"H4a", 2.15, 1, "1H"}, {"H4b", 2.35, 1, "1H"}, {"H5", 2.75, 2, "1H"},
                     {"H6", 3.15, 2, "1H"},  {"H7", 3.55, 2, "1H"},  {"H8", 3.98, 2, "1H"},
                     {"Ac", 2.01, 3, "1H"}};
    system.couplings = {{0, 1, 7.3}, {1, 2, 7.1}, {2, 3, 6.8}, {2, 4, 7.6}, {3, 4, -13.0},
                        {3, 5, 6.5}, {4, 5, 8.0}, {5, 6, 7.0}, {6, 7, 6.9}, {7, 8, 6.6}};
    return system;
}

// Lorentzians of the clusters' lines at a tolerance far tighter than the
// fit's, on 0.25 Hz steps over 0.7-4.2 ppm, with seeded Gaussian noise so
// that the standard errors come from noise and not from the model's error.
tessaly::MeasuredSpectrum recorded_molecule(const tessaly::SpinSystem& truth) {
    constexpr double kTruthToleranceHz = 1e-3;
    constexpr double kNoise = 0.004;  // of the spectrum's height scale
    tessaly::MoleculeOptions options;
    options.toleranceHz = kTruthToleranceHz;
    const std::vector<tessaly::StampedLine> lines =
        tessaly::stamped_lines(tessaly::molecule_lines(truth, options).lines);
    tessaly::MeasuredSpectrum m;
    m.observeMHz = truth.settings.frequency;
    const double w = truth.settings.lineWidth;
    std::mt19937 random(20261215);
    std::normal_distribution<double> noise(0.0, kNoise);
    for (double hz = 0.7 * m.observeMHz; hz < 4.2 * m.observeMHz; hz += 0.25) {
        double y = noise(random);
        for (const tessaly::StampedLine& line : lines) {
            const double u = hz - line.frequency;
            y += line.amplitude / (1.0 + 4.0 * u * u / (w * w));
        }
        m.ppm.push_back(hz / m.observeMHz);
        m.hz.push_back(hz);
        m.y.push_back(y);
    }
    return m;
}

double parameter_value(const tessaly::SpinSystem& system, const std::string& name) {
    for (const tessaly::SpinGroup& g : system.groups)
        if (g.label == name) return g.shift;
    for (const tessaly::GroupCoupling& c : system.couplings)
        if (system.groups[c.first].label + "-" + system.groups[c.second].label == name) return c.j;
    ADD_FAILURE() << "no parameter " << name;
    return NAN;
}

TEST(FitSession, MoleculeBeyondTheBlockPathIsFittedByItsClusters) {
    constexpr double kErrorShare = 0.1;  // of the start's offset
    const tessaly::SpinSystem truth = chain_molecule();
    ASSERT_FALSE(tessaly::block_path_takes(tessaly::resolve_spin_system(truth)));
    tessaly::SpinSystem start = truth;
    start.groups[2].shift += 0.01;  // H3
    start.groups[5].shift -= 0.01;  // H5
    start.groups[7].shift += 0.01;  // H7
    start.couplings[5].j += 1.0;    // H4a-H5
    tessaly::FitRequest request = tessaly::fit_request(start, recorded_molecule(truth));
    request.vary = {"H3", "H5", "H7", "H4a-H5"};
    request.regionsPpm = {{1.65, 1.88}, {2.05, 2.45}, {2.62, 2.88}, {3.42, 3.68}};
    request.fitGaussianShare = false;
    request.exploreSigns = false;
    const tessaly::FitResult result = tessaly::run_fit(request);
    ASSERT_TRUE(result.converged) << result.message;
    ASSERT_GE(result.parameters.size(), request.vary.size());
    for (std::size_t k = 0; k < request.vary.size(); ++k) {
        const tessaly::FittedParameter& p = result.parameters[k];  // the varied ones first, as named
        ASSERT_EQ(p.name, request.vary[k]);
        const double expected = parameter_value(truth, p.name);
        EXPECT_LT(std::abs(p.value - expected), 3.0 * p.stdError)
            << p.name << ": expected " << expected << ", fitted " << p.value << " +- " << p.stdError;
        // Errors as wide as the start's offset would let any answer pass.
        EXPECT_LT(p.stdError, kErrorShare * std::abs(p.start - expected)) << p.name;
    }
}

// The written system keeps the errors and the record of the fit, and reads
// back with them.
TEST(FitSession, TheFittedSystemKeepsWhatTheFitFound) {
    const tessaly::MeasuredSpectrum measured = recorded(ab_system(kRecordedMHz, 2.05, 8.0));
    tessaly::FitRequest request = tessaly::fit_request(ab_system(kRecordedMHz, 2.06, 7.0), measured);
    request.regionsPpm = {{2.15, 1.95}};
    request.loss = tessaly::Loss::None;
    request.robustWhenNeeded = false;
    const tessaly::FitResult result = tessaly::run_fit(request);
    ASSERT_TRUE(result.converged) << result.message;

    const tessaly::SpinSystem fitted = tessaly::fitted_system_with_record(result, request);
    ASSERT_EQ(result.parameters[0].name, "A");
    ASSERT_EQ(result.parameters[2].name, "A-B");
    EXPECT_EQ(fitted.groups[0].shiftError, result.parameters[0].stdError);
    EXPECT_EQ(fitted.couplings[0].jError, result.parameters[2].stdError);
    EXPECT_GT(*fitted.couplings[0].jError, 0.0);
    ASSERT_TRUE(fitted.fit.has_value());
    EXPECT_EQ(fitted.fit->regionsPpm, request.regionsPpm);
    EXPECT_EQ(fitted.fit->loss, "leastSquares");
    EXPECT_EQ(fitted.fit->lineWidth, result.lineWidth);
    EXPECT_EQ(fitted.fit->gaussianShare, result.gaussianShare);
    EXPECT_EQ(fitted.settings.gaussianShare, result.gaussianShare);  // and the simulation uses it
    EXPECT_EQ(fitted.fit->residualPercent, result.residualPercent);
    EXPECT_TRUE(fitted.fit->converged);
    EXPECT_TRUE(fitted.fit->reasons.empty());

    const std::string text = tessaly::spin_system_json(fitted);
    EXPECT_EQ(tessaly::spin_system_json(tessaly::parse_spin_system(text)), text);
}

// Every group fitted with its own width and share: the table names them, the
// file keeps them, and the system read back from it gives the fit's own
// model again.
TEST(FitSession, AFittedFileReproducesTheFittedSpectrum) {
    const tessaly::MeasuredSpectrum measured = recorded(ab_system(kRecordedMHz, 2.05, 8.0));
    tessaly::FitRequest request = tessaly::fit_request(ab_system(kRecordedMHz, 2.06, 7.0), measured);
    request.regionsPpm = {{2.15, 1.95}};
    request.shapePerGroup = true;
    request.robustWhenNeeded = false;
    const tessaly::FitResult result = tessaly::run_fit(request);
    const std::string table = tessaly::fit_report_table(result);
    for (const char* name : {"width:A", "width:B", "gauss:A", "gauss:B"})
        EXPECT_NE(table.find(std::string(" ") + name + " "), std::string::npos) << name << "\n" << table;

    const tessaly::SpinSystem read =
        tessaly::parse_spin_system(tessaly::spin_system_json(tessaly::fitted_system_with_record(result, request)));
    for (const tessaly::SpinGroup& group : read.groups) {
        EXPECT_TRUE(group.lineWidth.has_value()) << group.label;
        EXPECT_TRUE(group.gaussianShare.has_value()) << group.label;
    }
    ASSERT_FALSE(result.model.empty());
    const std::vector<double> model = tessaly::fit_model_spectrum(read, result.modelHz, result.scale,
                                                                  result.baselineOffset, result.baselineSlope);
    ASSERT_EQ(model.size(), result.model.size());
    double peak = 0.0;
    for (double v : result.model) peak = std::fmax(peak, std::fabs(v));
    for (std::size_t k = 0; k < model.size(); ++k) ASSERT_NEAR(model[k], result.model[k], 1e-12 * peak) << k;
}

// A tie's error lands on each member; an undetermined one (+∞) is left out,
// and a fit that stopped says why.
TEST(FitSession, ErrorsLandOnTheirGroupsAndCouplings) {
    tessaly::FitResult result;
    result.fitted = ab_system(600.0, 2.05, 8.0);
    result.fitted.groups.push_back({"C", 3.0});
    result.fitted.couplings.push_back({2, 0, 1.0});
    result.parameters = {{"A=C", 2.0, 2.0, 0.001}, {"B", 2.05, 2.05, INFINITY}, {"B-A=A-C", 8.0, 8.0, 0.02}};
    result.message = "cancelled";
    result.lineWidth = 1.0;
    tessaly::FitRequest request;
    request.data.ppm = {1.9, 2.2};

    const tessaly::SpinSystem fitted = tessaly::fitted_system_with_record(result, request);
    EXPECT_EQ(fitted.groups[0].shiftError, 0.001);
    EXPECT_FALSE(fitted.groups[1].shiftError.has_value());
    EXPECT_EQ(fitted.groups[2].shiftError, 0.001);
    EXPECT_EQ(fitted.couplings[0].jError, 0.02);
    EXPECT_EQ(fitted.couplings[1].jError, 0.02);
    const std::vector<std::pair<double, double>> whole{{1.9, 2.2}};
    EXPECT_EQ(fitted.fit->regionsPpm, whole);
    EXPECT_EQ(fitted.fit->reasons, std::vector<std::string>{"cancelled"});
    EXPECT_NO_THROW(tessaly::spin_system_json(fitted));
}

// Under exchange each species' errors land on its own groups by the
// species' label; a population's error on both species, a rate's on its
// process; every species carries the record.
TEST(FitSession, ExchangeErrorsLandOnTheirSpeciesAndProcesses) {
    tessaly::ExchangeFitResult result;
    result.fit.parameters = {{"ax:A", 2.0, 2.0, 0.001},
                             {"eq:B", 2.05, 2.05, 0.002},
                             {"rate:flip", 30.0, 20.0, 0.5},
                             {"population:eq", 0.5, 0.4, 0.01},
                             {"rate:none", 1.0, 1.0, INFINITY}};
    result.fit.lineWidth = 1.0;
    result.fit.converged = true;
    const tessaly::SpinSystem species = ab_system(600.0, 2.05, 8.0);
    result.fitted.species = {{"ax", 0.6, species}, {"eq", 0.4, species}};
    result.fitted.processes = {{"flip", 20.0, {}, 0, 1}, {"none", 1.0, {}, 1, 0}};
    tessaly::FitRequest request;
    request.data.ppm = {1.9, 2.2};

    const tessaly::ExchangeSystem fitted = tessaly::fitted_exchange_with_record(result, request);
    EXPECT_EQ(fitted.species[0].system.groups[0].shiftError, 0.001);
    EXPECT_FALSE(fitted.species[0].system.groups[1].shiftError.has_value());
    EXPECT_FALSE(fitted.species[1].system.groups[0].shiftError.has_value());
    EXPECT_EQ(fitted.species[1].system.groups[1].shiftError, 0.002);
    EXPECT_EQ(fitted.processes[0].rateError, 0.5);
    EXPECT_FALSE(fitted.processes[1].rateError.has_value());
    EXPECT_EQ(fitted.species[0].populationError, 0.01);
    EXPECT_EQ(fitted.species[1].populationError, 0.01);
    for (const tessaly::ExchangeSpecies& s : fitted.species) EXPECT_TRUE(s.system.fit.has_value());
}

TEST(FitSession, AnotherInstrumentIsRefusedBeforeFitting) {
    const tessaly::MeasuredSpectrum measured = recorded(ab_system(kRecordedMHz, 2.05, 8.0));
    EXPECT_THROW(tessaly::fit_request(ab_system(400.0, 2.05, 8.0), measured),
                 tessaly::FrequencyMismatchError);
}

TEST(FitSession, ReportSaysWhyAFitDidNotConverge) {
    tessaly::FitResult result;
    result.parameters = {{"A", 1.0, 1.5, 0.01}};
    result.message = "cancelled";
    const std::string table = tessaly::fit_report_table(result);
    EXPECT_NE(table.find("NOT converged: cancelled\n"), std::string::npos) << table;
    EXPECT_EQ(tessaly::fit_verdict(result).rfind("Not converged: cancelled, residual ", 0), 0u);
}

// One grammar of --vary and --fix for both programs: a group's own shape
// by prefix, the line width and the Gaussian share by name.
struct NamesRow {
    const char* what;
    std::vector<std::string> vary, fix;
    std::vector<std::string> varied, fixed, ownWidths, ownShares;
    bool fitWidth, fitShare;
};

void PrintTo(const NamesRow& row, std::ostream* os) { *os << row.what; }

class FitNames : public testing::TestWithParam<NamesRow> {};

TEST_P(FitNames, FillTheRequest) {
    const NamesRow& row = GetParam();
    tessaly::FitRequest request;
    request.fix = {"left over"};
    tessaly::apply_fit_names(request, row.vary, row.fix);
    EXPECT_EQ(request.vary, row.varied);
    EXPECT_EQ(request.fix, row.fixed);
    EXPECT_EQ(request.varyWidth, row.ownWidths);
    EXPECT_EQ(request.varyGaussianShare, row.ownShares);
    EXPECT_EQ(request.fitWidth, row.fitWidth);
    EXPECT_EQ(request.fitGaussianShare, row.fitShare);
}

const NamesRow kNames[] = {
    {"nothing named", {}, {}, {}, {}, {}, {}, true, true},
    {"shifts and couplings", {"A", "A-B"}, {"B"}, {"A", "A-B"}, {"B"}, {}, {}, true, true},
    {"own shapes", {"width:A", "gauss:B", "rate:ex"}, {}, {"rate:ex"}, {}, {"A"}, {"B"}, true, true},
    {"width and share held", {}, {"width", "gauss", "A-B"}, {}, {"A-B"}, {}, {}, false, false},
    {"share held", {}, {"gauss"}, {}, {}, {}, {}, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, FitNames, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NamesRow>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
