// Whether a fit's result means something, in sentences a user can act on.
// Internal to the fitting library.
#ifndef TESSALY_FIT_VERDICT_H
#define TESSALY_FIT_VERDICT_H

#include <string>
#include <vector>

namespace tessaly {

struct VerdictInput {
    bool solverConverged = false;
    std::string solverMessage;
    double scale = 0.0;               // the intensity scale
    double unexplainedShare = 0.0;    // ‖y − model‖ / ‖y − baseline‖ over the regions
    std::vector<std::string> pinned;  // "'A' is at the lower bound 1.9000 of its region", ...
    std::vector<std::string> undetermined;
};

// One sentence per failed condition, empty when the result is to be trusted:
// the solver did not converge; the scale is not positive; the residual is
// above 90 % of the signal above the baseline (the model explains almost
// nothing, as over noise alone); a parameter is pinned at a bound; a
// combination of parameters is undetermined.
std::vector<std::string> verdict_reasons(const VerdictInput& input);

// "'A' is at the upper bound 2.1500 of its range: the region may cut its
// multiplet, or the start is far off" when |value − bound| is below 1e-6 of
// the range (upper − lower), else empty. `unit` follows the number.
std::string pinned_sentence(const std::string& name, double value, double lower, double upper,
                            const char* unit);

}  // namespace tessaly

#endif
