/*
 * Turns the figures of a finished fit into sentences for the user. verdict_reasons tests each
 * condition independently, apart from the two on the unexplained share, which exclude each other,
 * and appends the ready-made pinned and undetermined sentences last. pinned_sentence builds one
 * sentence for a single parameter, or an empty string.
 */
#include "fit/verdict.h"

#include <cmath>
#include <algorithm>
#include <cstdio>

namespace tessaly {

namespace {

constexpr double kMostUnexplained = 0.9;
constexpr double kAtBound = 1e-6;  // of the range

// The region holding the largest part of the residual, with how much of its
// own signal is left, and what to try.
std::string unexplained_sentence(const VerdictInput& input) {
    // Stays null when no regions were given, which selects the shorter sentence. On a tie the
    // earlier region is kept.
    const RegionMisfit* worst = nullptr;
    for (const RegionMisfit& r : input.regions)
        if (!worst || r.misfit > worst->misfit) worst = &r;
    char text[400];
    if (!worst) {
        std::snprintf(text, sizeof text,
                      "the model does not explain the data: the residual is %.0f %% of the signal above the "
                      "baseline; check the start's shifts and couplings",
                      100.0 * input.unexplainedShare);
        return text;
    }
    // Both figures are sums of squares, so the root makes the share comparable with
    // unexplainedShare: misfit 4 against signal 100 gives 0.2, shown as 20 %. A region without
    // signal counts as wholly unexplained.
    const double own = worst->signal > 0.0 ? std::sqrt(worst->misfit / worst->signal) : 1.0;
    // The cap at 9.99 limits the region's figure to 999 % where there is hardly any signal to
    // compare with.
    std::snprintf(text, sizeof text,
                  "the model does not explain the data: the residual is %.0f %% of the signal above the "
                  "baseline, most of it in %.4f–%.4f ppm (%.0f %% of that region's signal): check there for "
                  "lines of another compound or a multiplet the start puts elsewhere, vary what is held, "
                  "give the groups their own line shapes, or narrow the regions to this system's lines",
                  100.0 * input.unexplainedShare, worst->lowPpm, worst->highPpm, 100.0 * std::min(own, 9.99));
    return text;
}

}  // namespace

std::vector<std::string> verdict_reasons(const VerdictInput& input) {
    std::vector<std::string> reasons;
    if (!input.solverConverged)
        reasons.push_back("the solver stopped before converging: " + input.solverMessage);
    // Written as a negation so that a NaN scale is reported too.
    if (!(input.scale > 0.0))
        reasons.push_back("the intensity scale is not positive: the fitted lines stand upside down");
    // A NaN share also lands here rather than passing as good. A share of 0.95 gives this
    // sentence, 0.5 the one below, and 0.1 neither.
    if (!(input.unexplainedShare <= kMostUnexplained)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the model explains almost nothing: the residual is %.0f %% of the signal above the "
                      "baseline (noise only in the regions?)",
                      100.0 * input.unexplainedShare);
        reasons.push_back(text);
    }
    else if (input.unexplainedShare > kMostUnexplainedByShape)
        reasons.push_back(unexplained_sentence(input));
    if (input.aboveStart)
        reasons.push_back(
            "the fit ended above the residual of its start, so the start is kept: start nearer, or fit "
            "fewer parameters first");
    reasons.insert(reasons.end(), input.pinned.begin(), input.pinned.end());
    reasons.insert(reasons.end(), input.undetermined.begin(), input.undetermined.end());
    return reasons;
}

std::string pinned_sentence(const std::string& name, double value, double lower, double upper,
                            const char* unit) {
    // For a range of 1.9 to 2.15 the reach is 2.5e-7, so a value counts as pinned only when it
    // practically sits on the bound.
    const double reach = kAtBound * (upper - lower);
    const bool low = std::abs(value - lower) <= reach, high = std::abs(value - upper) <= reach;
    if (!low && !high) return {};
    char text[200];
    // If lower and upper are equal, both flags can be set, and the lower bound is the one named.
    std::snprintf(text, sizeof text,
                  "'%s' is at the %s bound %.4f %s of its range: fix it or widen the range", name.c_str(),
                  low ? "lower" : "upper", low ? lower : upper, unit);
    return text;
}

}  // namespace tessaly
