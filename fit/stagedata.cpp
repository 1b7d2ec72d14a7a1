/*
 * Prepares the points a fit stage compares and estimates the noise they carry. Points inside the
 * regions are chosen first and thinned according to the broadening; each is then replaced by a
 * Gaussian-weighted mean of the measured data around it. The noise given for the raw data is
 * scaled down to match that averaging.
 */
#include "fit/stagedata.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// With this factor the Gaussian is one half at t = ±0.5, so t counts in full widths:
// exp(−2.7726·0.25) = 0.5.
constexpr double kFourLn2 = 2.772588722239781;
constexpr double kKernelReach = 2.0;  // FWHMs each side: the kernel there is e^-11 of its peak
constexpr double kPointsPerWidth = 8.0;

bool in_regions(double x, const std::vector<std::pair<double, double>>& regions) {
    return std::any_of(regions.begin(), regions.end(),
                       [x](const std::pair<double, double>& r) { return x >= r.first && x <= r.second; });
}

// The region points kept at broadening W: every one at W = 0, else each at
// least W/8 after the last kept in the same run of consecutive points.
std::vector<std::size_t> stage_points(const std::vector<double>& hz,
                                      const std::vector<std::pair<double, double>>& regions,
                                      double broadening) {
    std::vector<std::size_t> points;
    const double gap = broadening / kPointsPerWidth;
    bool inside = false;
    double last = 0.0;
    for (std::size_t i = 0; i < hz.size(); ++i) {
        if (!in_regions(hz[i], regions)) {
            inside = false;
            continue;
        }
        // The first point of a run is kept whatever its distance from the last, so a region
        // narrower than the gap still contributes if it holds a point. At W = 8 Hz the gap is 1
        // Hz.
        if (!inside || hz[i] - last >= gap) {
            points.push_back(i);
            last = hz[i];
        }
        inside = true;
    }
    return points;
}

}  // namespace

double noise_level(const std::vector<double>& y) {
    if (y.size() < 3) return 0.0;
    std::vector<double> d(y.size() - 1);
    for (std::size_t i = 0; i + 1 < y.size(); ++i) d[i] = std::abs(y[i + 1] - y[i]);
    std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
    // The difference of two independent N(0, σ²) values is N(0, 2σ²), whose
    // median absolute value is 0.6745·√2·σ.
    return d[d.size() / 2] / (0.6744897501960817 * std::sqrt(2.0));
}

StageData make_stage(const std::vector<double>& hz, const std::vector<double>& y,
                     const std::vector<std::pair<double, double>>& regionsHz, double broadening,
                     double noise) {
    StageData stage;
    stage.broadening = broadening;
    const std::vector<std::size_t> points = stage_points(hz, regionsHz, broadening);
    stage.hz.reserve(points.size());
    stage.y.reserve(points.size());
    if (broadening <= 0.0) {
        for (std::size_t i : points) {
            stage.hz.push_back(hz[i]);
            stage.y.push_back(y[i]);
        }
        stage.noise = noise;
        return stage;
    }
    const std::size_t n = hz.size();
    // Half the distance between the two neighbours; an end point has only one side. Abscissas 0,
    // 1, 3 get 0.5, 1.5 and 1.
    const auto share = [&](std::size_t j) {
        const double lower = j > 0 ? hz[j - 1] : hz[j], upper = j + 1 < n ? hz[j + 1] : hz[j];
        return 0.5 * (upper - lower);
    };
    std::vector<double> noiseFactors;
    noiseFactors.reserve(points.size());
    for (std::size_t i : points) {
        const double x = hz[i], reach = kKernelReach * broadening;
        // The sum runs over all measured points, not just those in regions, so a point at a
        // region's edge is smoothed with its real neighbours.
        std::size_t j =
            static_cast<std::size_t>(std::lower_bound(hz.begin(), hz.end(), x - reach) - hz.begin());
        double sum = 0.0, weights = 0.0, squares = 0.0;
        for (; j < n && hz[j] <= x + reach; ++j) {
            const double t = (hz[j] - x) / broadening;
            const double w = std::exp(-kFourLn2 * t * t) * share(j);
            sum += w * y[j];
            weights += w;
            squares += w * w;
        }
        stage.hz.push_back(x);
        // A zero weight sum, as with a single data point whose share is 0, falls back to the
        // measured value and unchanged noise.
        stage.y.push_back(weights > 0.0 ? sum / weights : y[i]);
        // Independent errors in a weighted mean shrink by √Σw²/Σw: four equal weights halve the
        // noise.
        noiseFactors.push_back(weights > 0.0 ? std::sqrt(squares) / weights : 1.0);
    }
    if (!noiseFactors.empty()) {
        std::nth_element(noiseFactors.begin(),
                         noiseFactors.begin() + static_cast<long>(noiseFactors.size() / 2),
                         noiseFactors.end());
        // The median factor stands for the whole stage, since uneven spacing gives each point its
        // own.
        stage.noise = noise * noiseFactors[noiseFactors.size() / 2];
    }
    return stage;
}

}  // namespace tessaly
