// What a fit holds and what it says: a multiplet whose centre lies between
// the narrow regions around its lines is fitted, a fit that leaves a
// multiplet unexplained is not called converged and names the region, a
// held Gaussian share stays, and the verdict's sentences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/verdict.h"
#include "fitcases.h"
#include "simulation/blockspectrum.h"

using tessaly::fit_spin_system_analytic;
using tessaly::FitRequest;
using tessaly::FitResult;

namespace {

// A doublet of A (2.00 ppm, J(A-X) = 20 Hz at 500 MHz: lines at 1.98 and
// 2.02 ppm, 0.3 Hz wide) whose X lies beyond the spectrum; the regions hold
// A's two lines and not its centre, as narrow regions around a resolved
// multiplet's lines do. The start is 2 Hz off in A and 1 Hz in J.
FitRequest narrow_regions_request(double gaussianShare = 0.0, double shiftOffPpm = 0.004) {
    tessaly::SpinSystem truth = proton_system(500.0, {{"A", 2.00}, {"X", 4.00}}, {{0, 1, 20.0}});
    truth.settings.lineWidth = 0.3;
    SyntheticSettings settings{1.95, 2.05, 4096};
    settings.gaussianShare = gaussianShare;
    FitRequest request;
    request.data = synthetic_spectrum(truth, settings, tessaly::block_stamped_lines).data;
    request.start = truth;
    request.start.groups[0].shift += shiftOffPpm;
    request.start.couplings[0].j += 1.0;
    request.regionsPpm = {{1.975, 1.985}, {2.015, 2.025}};
    return request;
}

double value_of(const FitResult& r, const std::string& name) {
    for (const tessaly::FittedParameter& p : r.parameters)
        if (p.name == name) return p.value;
    ADD_FAILURE() << "no parameter " << name;
    return 0.0;
}

TEST(Regions, AMultipletWhoseCentreLiesBetweenItsRegionsIsFitted) {
    const FitResult r = fit_spin_system_analytic(narrow_regions_request());
    EXPECT_TRUE(r.converged) << r.message;
    EXPECT_EQ(r.heldOutside, std::vector<std::string>{"X"});  // no line of X in the spectrum
    EXPECT_NEAR(value_of(r, "A"), 2.00, 1e-4);
    EXPECT_NEAR(value_of(r, "A-X"), 20.0, 0.02);
    EXPECT_LT(r.residualPercent, 3.0);  // the noise's share at SNR 200
}

// The same multiplet with its shift held at a start 0.3 Hz off, a line
// width: the solver converges, the residual is a good part of the signal,
// and the verdict says where.
TEST(Verdict, AFitThatLeavesAMultipletUnexplainedIsNotConverged) {
    FitRequest request = narrow_regions_request(0.0, 0.0006);
    request.fix = {"A"};
    const FitResult r = fit_spin_system_analytic(request);
    EXPECT_FALSE(r.converged);
    EXPECT_NE(r.message.find("the model does not explain the data"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("ppm ("), std::string::npos) << r.message;
}

// Unticked in the window, "gauss" in --fix: the share stays as started,
// though the lines are half Gaussian.
TEST(LineShapes, AHeldGaussianShareStays) {
    FitRequest request = narrow_regions_request(0.5);
    request.fitGaussianShare = false;
    const FitResult r = fit_spin_system_analytic(request);
    EXPECT_EQ(r.gaussianShare, 0.0);
    for (const tessaly::FittedParameter& p : r.parameters) EXPECT_NE(p.name, "gaussian share");
    EXPECT_NEAR(value_of(r, "A"), 2.00, 1e-4);
}

struct VerdictRow {
    const char* what;
    double share;
    bool aboveStart;
    const char* sentence;  // the start of the one reason; empty for none
};

void PrintTo(const VerdictRow& row, std::ostream* os) { *os << row.what; }

class Verdicts : public testing::TestWithParam<VerdictRow> {};

TEST_P(Verdicts, SayWhatIsWrong) {
    tessaly::VerdictInput input;
    input.solverConverged = true;
    input.scale = 1.0;
    input.unexplainedShare = GetParam().share;
    input.aboveStart = GetParam().aboveStart;
    input.regions = {{1.0, 1.1, 1.0, 100.0}, {2.0, 2.1, 9.0, 25.0}};
    const std::vector<std::string> reasons = tessaly::verdict_reasons(input);
    if (std::string(GetParam().sentence).empty()) {
        EXPECT_TRUE(reasons.empty());
        return;
    }
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0].rfind(GetParam().sentence, 0), 0u) << reasons[0];
}

const VerdictRow kVerdicts[] = {
    {"explained", 0.19, false, ""},
    {"unexplained", 0.3, false,
     "the model does not explain the data: the residual is 30 % of the signal above the baseline, most of it "
     "in 2.0000–2.1000 ppm (60 % of that region's signal)"},
    {"noise only", 0.95, false, "the model explains almost nothing"},
    {"above the start", 0.05, true, "the fit ended above the residual of its start, so the start is kept"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Verdicts, testing::ValuesIn(kVerdicts),
                         [](const testing::TestParamInfo<VerdictRow>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

}  // namespace
