// Fits of real 600 MHz spectra (../shared/data, read in place; skipped where
// it is absent): single compounds over regions where they alone have lines,
// started from their published systems moved by up to 0.02 ppm and 1 Hz,
// must reach the case's residual, with every varied coupling within the
// case's bound of the published value and a verdict of converged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "realdata.h"
#include "session/fitsession.h"

namespace {

class RealSpectra : public testing::TestWithParam<RealCase> {};

double published_coupling(const tessaly::SpinSystem& s, const std::string& name) {
    for (const tessaly::GroupCoupling& k : s.couplings)
        if (s.groups[k.first].label + "-" + s.groups[k.second].label == name ||
            s.groups[k.second].label + "-" + s.groups[k.first].label == name)
            return k.j;
    return NAN;
}

TEST_P(RealSpectra, SingleCompoundFitsReachThePublishedCouplings) {
    const std::string folder = real_data_folder();
    if (folder.empty()) GTEST_SKIP() << "no real data: ../shared/data is absent";
    const RealCase& c = GetParam();
    const tessaly::MeasuredSpectrum data = real_spectrum(folder, c.spectrum);
    const tessaly::SpinSystem published = gissmo_system(folder + "/gissmo/" + c.system, data.observeMHz);
    const tessaly::FitResult r = tessaly::run_fit(real_request(c, published, data));
    EXPECT_TRUE(r.converged) << r.message;
    EXPECT_LT(r.residualPercent, c.mostResidualPercent);
    for (const tessaly::FittedParameter& p : r.parameters) {
        const double j = published_coupling(published, p.name);
        if (!std::isnan(j)) EXPECT_NEAR(p.value, j, c.couplingBoundHz) << p.name;
    }
    std::printf("%s: residual %.2f %%, %d iterations, %.3f s\n%s", c.name.c_str(), r.residualPercent,
                r.iterations, r.seconds, tessaly::fit_report_table(r).c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, RealSpectra, testing::ValuesIn(real_cases()),
                         [](const testing::TestParamInfo<RealCase>& info) { return info.param.name; });

}  // namespace
