#include "session/fitsession.h"

#include <algorithm>
#include <cstdio>

#include "session/measuredopen.h"
#include "simulation/blockspectrum.h"
#include "simulation/moleculelines.h"

namespace tessaly {

namespace {

// printf into a std::string; the report's columns are fixed widths.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), sizeof buffer - 1));
}

// The block path where it can go, being exact and the faster of the two for
// the small systems most fits are; the clusters only beyond it.
std::vector<StampedLine> fit_lines(const SpinSystem& system) {
    if (block_path_takes(resolve_spin_system(system))) return block_stamped_lines(system);
    return molecule_stamped_lines(system);
}

}  // namespace

FitRequest fit_request(const SpinSystem& start, const MeasuredSpectrum& measured, std::string* note) {
    FitRequest request;
    request.start = at_measured_frequency(start, measured, note);
    request.data = measured;
    return request;
}

FitResult run_fit(const FitRequest& request, const FitProgress* progress) {
    return fit_spin_system(request, fit_lines, progress);
}

std::string fit_report_table(const FitResult& result) {
    std::string text = formatted("#%-23s %18s %18s %14s\n", "parameter", "start", "fitted", "std error");
    for (const FittedParameter& p : result.parameters)
        text += formatted(" %-23s %18.10g %18.10g %14.3g\n", p.name.c_str(), p.start, p.value, p.stdError);
    text += formatted("# residual %.4g %% of the measured spectrum's norm over the regions; %d iterations, %.2f s; ",
                      result.residualPercent, result.iterations, result.seconds);
    text += (result.converged ? std::string("converged") : "NOT converged: " + result.message) + "\n";
    if (!result.lossReason.empty()) text += "# " + result.lossReason + "\n";
    for (const FittedCorrelation& c : result.correlations)
        text += formatted("# %s and %s correlated, r = %.3f\n", c.first.c_str(), c.second.c_str(), c.r);
    return text;
}

std::string fit_verdict(const FitResult& result) {
    return (result.converged ? std::string("Converged") : "Not converged: " + result.message) + ", residual " +
           formatted("%.3g", result.residualPercent) + " % of the measured spectrum over the regions, " +
           std::to_string(result.iterations) + " iterations, " + formatted("%.2f", result.seconds) + " s.";
}

}  // namespace tessaly
