/*
 * Decides from a fit's residual whether a few points far beyond the noise carry signal where the
 * model has no lines, and describes the largest of them. The noise level comes from medians, so
 * those points hardly raise the threshold they are tested against. An empty string means that
 * nothing was reported.
 */
#include "fit/robustchoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaly {

namespace {

constexpr double kMadToSigma = 1.482602218505602;
constexpr double kFarBeyond = 6.0;      // σ
constexpr double kModelShare = 0.5;     // of the residual
constexpr double kResidualShare = 0.5;  // of Σ r²
constexpr double kFewPoints = 0.05;     // of the points

// Takes a copy because nth_element reorders it, and needs at least one value. An even count gives
// the upper middle: 1, 2, 3, 4 yields 3.
double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Residuals −0.1, 0, 0.1, 0.2 and 50 have median 0.1 and median deviation 0.1, hence a spread of
// 0.148 despite the 50.
double robust_spread(const std::vector<double>& residual) {
    if (residual.empty()) return 0.0;
    const double centre = median(residual);
    std::vector<double> deviation(residual.size());
    for (std::size_t i = 0; i < residual.size(); ++i) deviation[i] = std::abs(residual[i] - centre);
    return kMadToSigma * median(std::move(deviation));
}

std::string unexplained_signal(const std::vector<double>& hz, const std::vector<double>& y,
                               const std::vector<double>& model, const std::vector<double>& lines,
                               double observeMHz) {
    const std::size_t m = y.size();
    std::vector<double> r(m);
    for (std::size_t i = 0; i < m; ++i) r[i] = y[i] - model[i];
    const double sigma = robust_spread(r);
    // Without a positive spread there is no scale to judge by; the negated test also catches NaN.
    if (!(sigma > 0.0)) return {};
    double total = 0.0, outside = 0.0, largest = 0.0;
    std::size_t count = 0, worst = 0;
    for (std::size_t i = 0; i < m; ++i) {
        total += r[i] * r[i];
        const double size = std::abs(r[i]);
        // With σ = 1, a residual of 10 counts only where the lines are below 5.
        if (size <= kFarBeyond * sigma || std::abs(lines[i]) >= kModelShare * size) continue;
        ++count;
        outside += r[i] * r[i];
        if (size > largest) largest = size, worst = i;
    }
    if (count == 0 || outside < kResidualShare * total ||
        static_cast<double>(count) > kFewPoints * static_cast<double>(m))
        return {};
    char text[160];
    std::snprintf(text, sizeof text,
                  "%zu points near %.4f ppm, up to %.0f times the noise, where the system has no line", count,
                  hz[worst] / observeMHz, largest / sigma);
    return text;
}

}  // namespace tessaly
