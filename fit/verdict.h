// Whether a fit's result means something, in sentences a user can act on.
// Internal to the fitting library.
#ifndef TESSALY_FIT_VERDICT_H
#define TESSALY_FIT_VERDICT_H

#include <string>
#include <vector>

namespace tessaly {

// A region's share of the comparison: Σ(y − model)² and Σ(y − baseline)²
// over its points.
struct RegionMisfit {
    double lowPpm = 0.0, highPpm = 0.0;
    double misfit = 0.0, signal = 0.0;
};

struct VerdictInput {
    bool solverConverged = false;
    std::string solverMessage;
    double scale = 0.0;               // the intensity scale
    double unexplainedShare = 0.0;    // ‖y − model‖ / ‖y − baseline‖ over the regions
    std::vector<RegionMisfit> regions;
    bool aboveStart = false;          // the fit ended above its start's residual; the start was kept
    std::vector<std::string> pinned;  // "'A' is at the lower bound 1.9000 of its region", ...
    std::vector<std::string> undetermined;
};

// One sentence per failed condition, empty when the result is to be trusted:
// the solver did not converge; the scale is not positive; the residual is
// above 90 % of the signal above the baseline (the model explains almost
// nothing, as over noise alone); else above 20 % of it (the model does not
// explain the data: the region that holds the most of the residual is named
// with what to try); the fit ended above its start's residual; a parameter
// is pinned at a bound; a combination of parameters is undetermined.
//
// Why 20 %: what a right model leaves over real lines is their shape's
// error, a pseudo-Voigt against lines shaped by shimming and apodisation,
// and the noise. Over the regions of well-resolved real multiplets (600 MHz,
// glucose and amino acids) that is 1-8 % of the signal (the real-data
// suite: 1.3-7.1 %; isoleucine in the mixture 3.9 %, 6.5 % with Lorentzian
// lines); a shift held at a wrong start, a coupling of the wrong size or
// sign, or another compound's lines leave a multiplet's worth: 53-74 % for
// serine in a local minimum, 58 % for isoleucine's methyls under leucine's.
constexpr double kMostUnexplainedByShape = 0.2;
std::vector<std::string> verdict_reasons(const VerdictInput& input);

// "'A' is at the upper bound 2.1500 of its range: the region may cut its
// multiplet, or the start is far off" when |value − bound| is below 1e-6 of
// the range (upper − lower), else empty. `unit` follows the number.
std::string pinned_sentence(const std::string& name, double value, double lower, double upper,
                            const char* unit);

}  // namespace tessaly

#endif
