#include "fit/linederivatives.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "simulation/grouplineshapes.h"
#include "simulation/linegradients.h"

namespace tessaly {

namespace {

constexpr double kStepHz = 1e-3;
// Lines closer than this form a cluster; a step moves a line far less, so no
// line leaves its cluster and clusters keep their order.
constexpr double kClusterHz = 1e-2;

StampedLine centroid(const std::vector<StampedLine>& lines, std::size_t from, std::size_t to) {
    double height = 0.0, moment = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        height += lines[i].amplitude;
        moment += lines[i].amplitude * lines[i].frequency;
    }
    return {height, height != 0.0 ? moment / height : lines[from].frequency};
}

// Sorted by frequency, coincident lines merged at their height-weighted position.
void canonicalise(std::vector<StampedLine>& lines) {
    std::sort(lines.begin(), lines.end(),
              [](const StampedLine& a, const StampedLine& b) { return a.frequency < b.frequency; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t k = i + 1;
        while (k < lines.size() && lines[k].frequency - lines[k - 1].frequency < kDegenerateHz) ++k;
        lines[out++] = centroid(lines, i, k);
        i = k;
    }
    lines.resize(out);
}

}  // namespace

// out[l] := what base line l has become in `moved`. Within a cluster of base
// lines the moved lines of the same cluster (those nearer to it than to the
// next) correspond one to one when their number agrees; otherwise (lines
// merged, split, or crossing the model's intensity threshold) the cluster
// moves as a whole: each line takes the centroid's shift and its share of the
// change in height. A cluster left empty keeps its lines where they were.
void LineDerivatives::correspond(const Lines& base, const Lines& moved, Lines& out) {
    out.resize(base.size());
    std::size_t m = 0;
    for (std::size_t first = 0; first < base.size();) {
        std::size_t last = first + 1;
        while (last < base.size() && base[last].frequency - base[last - 1].frequency <= kClusterHz) ++last;
        const double upper = last < base.size() ? 0.5 * (base[last - 1].frequency + base[last].frequency)
                                                : std::numeric_limits<double>::infinity();
        const double lower = first > 0 ? 0.5 * (base[first - 1].frequency + base[first].frequency)
                                       : -std::numeric_limits<double>::infinity();
        while (m < moved.size() && moved[m].frequency < lower) ++m;
        std::size_t end = m;
        while (end < moved.size() && moved[end].frequency < upper) ++end;
        if (end - m == last - first) {
            std::copy(moved.begin() + static_cast<long>(m), moved.begin() + static_cast<long>(end),
                      out.begin() + static_cast<long>(first));
        } else if (end == m) {
            std::copy(base.begin() + static_cast<long>(first), base.begin() + static_cast<long>(last),
                      out.begin() + static_cast<long>(first));
        } else {
            const StampedLine from = centroid(base, first, last), to = centroid(moved, m, end);
            for (std::size_t l = first; l < last; ++l) {
                const double share = from.amplitude != 0.0 ? base[l].amplitude / from.amplitude : 0.0;
                out[l] = {base[l].amplitude + share * (to.amplitude - from.amplitude),
                          base[l].frequency + (to.frequency - from.frequency)};
            }
        }
        m = end;
        first = last;
    }
}

LineDerivatives::LineDerivatives(const LineModel& model, const SpinSystem& system,
                                 const std::vector<SpinParameter>& varied, double hzPerPpm)
    : model_(model), system_(system), varied_(varied), hzPerPpm_(hzPerPpm), point_(varied.size()) {}

const LineDerivatives::Lines& LineDerivatives::lines_at(const double* values, int k, double offset,
                                                        Lines& out) {
    // One line list of a large system takes tens of milliseconds, and an
    // evaluation with derivatives one or two per parameter: checked here, a
    // cancel takes effect within one list.
    if (cancel_ && cancel_->load()) throw EvaluationCancelled();
    std::copy(values, values + varied_.size(), point_.begin());
    if (k >= 0) point_[k] += offset;
    apply_spin_parameters(system_, varied_, point_.data());
    out = model_(system_);
    canonicalise(out);
    return out;
}

void LineDerivatives::evaluate(const double* values, Derivatives derivatives, LineSet& lines) {
    lines_at(values, -1, 0.0, base_);
    // Each line keeps the shape of its group at the base point under the
    // steps: the shapes' derivatives are analytic.
    lines.group = line_groups(system_, base_);
    const int n = static_cast<int>(varied_.size());
    lines.parameters = n;
    lines.frequency.resize(base_.size());
    lines.height.resize(base_.size());
    for (std::size_t l = 0; l < base_.size(); ++l) {
        lines.frequency[l] = base_[l].frequency;
        lines.height[l] = base_[l].amplitude;
    }
    lines.dFrequency.clear();
    lines.dHeight.clear();
    if (derivatives == Derivatives::None) return;
    lines.dFrequency.assign(base_.size() * n, 0.0);
    lines.dHeight.assign(base_.size() * n, 0.0);
    for (int k = 0; k < n; ++k) {
        if (k < static_cast<int>(held_.size()) && held_[k]) continue;
        const double step = varied_[k].isShift ? kStepHz / hzPerPpm_ : kStepHz;
        correspond(base_, lines_at(values, k, step, moved_), plus_);
        if (derivatives == Derivatives::Central)
            correspond(base_, lines_at(values, k, -step, moved_), minus_);
        const Lines& from = derivatives == Derivatives::Central ? minus_ : base_;
        const double span = derivatives == Derivatives::Central ? 2.0 * step : step;
        for (std::size_t l = 0; l < base_.size(); ++l) {
            lines.dFrequency[l * n + k] = (plus_[l].frequency - from[l].frequency) / span;
            lines.dHeight[l * n + k] = (plus_[l].amplitude - from[l].amplitude) / span;
        }
    }
}

}  // namespace tessaly
