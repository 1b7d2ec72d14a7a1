#include "fit/verdict.h"

#include <cmath>
#include <cstdio>

namespace tessaly {

namespace {

constexpr double kMostUnexplained = 0.9;
constexpr double kAtBound = 1e-6;  // of the range

}  // namespace

std::vector<std::string> verdict_reasons(const VerdictInput& input) {
    std::vector<std::string> reasons;
    if (!input.solverConverged)
        reasons.push_back("the solver stopped before converging: " + input.solverMessage);
    if (!(input.scale > 0.0))
        reasons.push_back("the intensity scale is not positive: the fitted lines stand upside down");
    if (!(input.unexplainedShare <= kMostUnexplained)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the model explains almost nothing: the residual is %.0f %% of the signal above the "
                      "baseline (noise only in the regions?)",
                      100.0 * input.unexplainedShare);
        reasons.push_back(text);
    }
    reasons.insert(reasons.end(), input.pinned.begin(), input.pinned.end());
    reasons.insert(reasons.end(), input.undetermined.begin(), input.undetermined.end());
    return reasons;
}

std::string pinned_sentence(const std::string& name, double value, double lower, double upper,
                            const char* unit) {
    const double reach = kAtBound * (upper - lower);
    const bool low = std::abs(value - lower) <= reach, high = std::abs(value - upper) <= reach;
    if (!low && !high) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "'%s' is at the %s bound %.4f %s of its range: fix it or widen the range", name.c_str(),
                  low ? "lower" : "upper", low ? lower : upper, unit);
    return text;
}

}  // namespace tessaly
