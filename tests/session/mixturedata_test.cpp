// Mixture fits of real 600 MHz spectra (../shared/data, read in place;
// skipped where absent) with the published GISSMO spin systems: glucose's
// anomeric equilibrium, and an amino-acid mixture quantified against DSS.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fit/mixturefit.h"
#include "session/measuredopen.h"
#include "simulation/gissmofile.h"
#include "simulation/mixture.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {
namespace {

const std::filesystem::path kData = TESSALY_SHARED_DATA;
constexpr double kPresentSigmas = 5.0;  // "far above the error"
constexpr double kAbsentSigmas = 3.0;   // "consistent with zero"

bool have_data() { return std::filesystem::is_directory(kData / "gissmo") && std::filesystem::is_directory(kData / "nrc-600"); }

Molecule gissmo_molecule(const std::string& file, const std::string& label) {
    return parse_gissmo(spin_system_file_text((kData / "gissmo" / file).string()), label).molecule;
}

struct RealFit {
    MixtureFitResult result;
    double amount(const std::string& label) const {
        for (const Molecule& m : result.fitted.molecules)
            if (m.label == label) return m.amount;
        return NAN;
    }
    double error(const std::string& label) const {
        for (const Molecule& m : result.fitted.molecules)
            if (m.label == label) return m.amountError.value_or(INFINITY);
        return NAN;
    }
};

// Every molecule with its offset and width varied.
RealFit fit_real(const char* folder, std::vector<Molecule> molecules, std::vector<std::pair<double, double>> regions,
                 std::optional<MixtureReference> reference, bool widths = true) {
    const MeasuredSpectrum data = open_measured_spectrum((kData / "nrc-600" / folder).string(), {}, 0.0);
    MixtureFitRequest request;
    request.start.settings.frequency = data.observeMHz;
    request.start.settings.lineWidth = 1.0;
    request.start.molecules = std::move(molecules);
    for (const Molecule& m : request.start.molecules) {
        request.vary.push_back("offset:" + m.label);
        if (widths) request.vary.push_back("width:" + m.label);
    }
    request.data = data;
    request.regionsPpm = std::move(regions);
    request.reference = std::move(reference);
    RealFit fit{fit_mixture(request)};
    for (const FittedParameter& p : fit.result.parameters)
        std::printf("%-24s %12.6g -> %12.6g ± %.3g\n", p.name.c_str(), p.start, p.value, p.stdError);
    std::printf("residual %.2f %%, %d iterations: %s\n", fit.result.residualPercent, fit.result.iterations,
                fit.result.message.c_str());
    return fit;
}

// The anomers of glucose in D₂O at 25 °C: α : β about 36 : 64 at equilibrium.
TEST(MixtureRealData, GlucoseAnomersInEquilibrium) {
    if (!have_data()) GTEST_SKIP() << "no real data at " << kData << "; the glucose fit is skipped";
    // Amounts that start at ½ each stay fractions of 1. The water line near
    // 4.8 ppm, under presaturation, is left out.
    std::vector<Molecule> anomers{gissmo_molecule("bmse000015_alpha.json", "alpha"),
                                  gissmo_molecule("bmse000015_beta.json", "beta")};
    for (Molecule& m : anomers) m.amount = 0.5;
    const RealFit fit = fit_real("glucose_2018", anomers, {{3.15, 3.95}, {4.55, 4.72}, {5.15, 5.30}}, std::nullopt);
    EXPECT_NEAR(fit.amount("alpha"), 0.36, 0.03);
    EXPECT_NEAR(fit.amount("beta"), 0.64, 0.03);
    EXPECT_LT(fit.error("alpha"), 0.03);
}

// Every published system of the folder, by compound.
const std::pair<const char*, const char*> kSystems[] = {
    {"bmse000015_alpha.json", "alpha-glucose"}, {"bmse000015_beta.json", "beta-glucose"},
    {"bmse000028_simulation_1.json", "L-alanine"},
    {"bmse000977_simulation_1.json", "glycine"}, {"bmse000875_simulation_1.json", "aspartate"},
    {"bmse000030_simulation_1.json", "asparagine"}, {"bmse000913_simulation_1.json", "glutamate"},
    {"bmse000047_simulation_2.json", "proline"}, {"bmse000222_simulation_1.json", "serine"},
    {"bmse000860_simulation_1.json", "valine"}, {"bmse000795_simulation_1.json", "DSS"},
};

// DL-alanine (bmse000282) is L-alanine's spectrum again, 0.0003 ppm apart:
// the two cannot be told apart and the fit would say so (as
// MixtureFit.OneCompoundTwiceIsUndetermined checks), so it is left out.
// The methyls of isoleucine and leucine (0.85–1.1 ppm), which have no
// system here, are left out of the regions; every offset varies, the
// widths stay at 1 Hz. Present: both glucose anomers and serine, far
// above their errors; consistent with zero: glycine, aspartate,
// asparagine, proline and valine. Alanine and glutamate come out at two
// to three errors, neither asserted.
TEST(MixtureRealData, AminoAcidsAgainstDss) {
    if (!have_data()) GTEST_SKIP() << "no real data at " << kData << "; the amino-acid fit is skipped";
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    // Twelve molecules on 128 K points take 20 s of CPU optimised and well
    // over ten minutes in a sanitizer build, where the glucose fit stands for it.
    GTEST_SKIP() << "the amino-acid fit runs in optimised builds only";
#endif
    std::vector<Molecule> molecules;
    for (const auto& [file, label] : kSystems) molecules.push_back(gissmo_molecule(file, label));
    const RealFit fit = fit_real("amino_acid_mixture_2022", molecules, {{-0.1, 0.85}, {1.10, 4.70}, {5.15, 5.30}},
                                 MixtureReference{"DSS", 1.0}, false);
    for (const char* present : {"alpha-glucose", "beta-glucose", "serine"})
        EXPECT_GT(fit.amount(present), kPresentSigmas * fit.error(present)) << present;
    for (const char* absent : {"glycine", "aspartate", "asparagine", "proline", "valine"})
        EXPECT_LT(std::abs(fit.amount(absent)), kAbsentSigmas * fit.error(absent)) << absent;
}

}  // namespace
}  // namespace tessaly
