/*
 * Turns a set of spin parameter values into a sorted, merged line list, with derivatives when
 * asked. A request is first matched against two kept results; on a miss the values are written
 * into the object's own spin system, the block path computes lines and gradients, and neighbouring
 * lines are merged before the result is kept. The scratch vectors and the system are overwritten
 * by each computation, so one object cannot serve two threads at once. The held flags in force at
 * the call decide which derivatives are computed.
 */
#include "fit/analyticlines.h"

#include <algorithm>
#include <numeric>

#include "fit/fitmodel.h"
#include "simulation/grouplineshapes.h"

namespace tessaly {

AnalyticLineDerivatives::AnalyticLineDerivatives(const SpinSystem& system,
                                                 const std::vector<SpinParameter>& varied)
    : system_(system), varied_(varied) {}

bool AnalyticLineDerivatives::reuse(const double* values, Differences derivatives, LineSet& lines) const {
    const bool withDerivatives = derivatives != Differences::None;
    for (const Kept& k : kept_) {
        if (k.values.size() != varied_.size() || !std::equal(k.values.begin(), k.values.end(), values)) continue;
        // Values alone can come from either slot, but derivatives need the same held flags: a
        // parameter held then and free now would have only zeros in its column.
        if (withDerivatives && (!k.derivatives || k.held != held_)) continue;
        lines.parameters = k.lines.parameters;
        lines.frequency = k.lines.frequency;
        lines.height = k.lines.height;
        lines.group = k.lines.group;
        lines.dFrequency.clear();
        lines.dHeight.clear();
        if (withDerivatives) {
            lines.dFrequency = k.lines.dFrequency;
            lines.dHeight = k.lines.dHeight;
        }
        return true;
    }
    return false;
}

void AnalyticLineDerivatives::evaluate(const double* values, Differences derivatives, LineSet& lines) {
    if (reuse(values, derivatives, lines)) return;
    compute(values, derivatives, lines);
    // The solver takes derivatives at every point it accepts, values alone at
    // trial points: the last of each is kept, so that rejected trials do not
    // push out the best point.
    Kept& k = kept_[derivatives != Differences::None ? 0 : 1];
    // Reached only when compute has returned, so a cancelled or failed evaluation leaves the kept
    // results as they were.
    k.values.assign(values, values + varied_.size());
    k.held = held_;
    k.derivatives = derivatives != Differences::None;
    k.lines = lines;
}

void AnalyticLineDerivatives::compute(const double* values, Differences derivatives, LineSet& lines) {
    apply_spin_parameters(system_, varied_, values);
    directions_.clear();
    columns_.clear();
    const int n = static_cast<int>(varied_.size());
    for (int k = 0; k < n && derivatives != Differences::None; ++k) {
        // Flags missing from a short or empty held_ count as not held.
        if (k < static_cast<int>(held_.size()) && held_[k]) continue;
        const SpinParameter& p = varied_[k];
        directions_.push_back(p.isShift ? LineParameter{p.members, {}} : LineParameter{{}, p.members});
        // With three parameters and the second held, columns_ is {0, 2}: direction 1 fills column
        // 2, and column 1 keeps its zeros.
        columns_.push_back(k);
    }
    LineGradients g;
    try {
        g = block_line_gradients(system_, directions_, cancel_);
    } catch (const LinesCancelled&) {
        throw EvaluationCancelled();
    }
    const int d = g.parameters;
    order_.resize(g.lines.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    // Indices are sorted, not the lines, because the gradient arrays are addressed by a line's
    // original number.
    std::sort(order_.begin(), order_.end(),
              [&](std::size_t x, std::size_t y) { return g.lines[x].frequency < g.lines[y].frequency; });

    lines.parameters = n;
    lines.frequency.clear();
    lines.height.clear();
    lines.dFrequency.clear();
    lines.dHeight.clear();
    const bool withDerivatives = derivatives != Differences::None;
    for (std::size_t i = 0; i < order_.size();) {
        std::size_t end = i + 1;
        // Each line is compared with its neighbour, not with the first of the run, so a chain of
        // close lines merges even when its ends lie further apart than kDegenerateHz.
        while (end < order_.size() &&
               g.lines[order_[end]].frequency - g.lines[order_[end - 1]].frequency < kDegenerateHz)
            ++end;
        double height = 0.0, moment = 0.0;
        for (std::size_t r = i; r < end; ++r) {
            height += g.lines[order_[r]].amplitude;
            moment += g.lines[order_[r]].amplitude * g.lines[order_[r]].frequency;
        }
        // Amplitudes that sum to zero have no centroid; the lowest frequency stands in, with a
        // zero position derivative below.
        const double centre = height != 0.0 ? moment / height : g.lines[order_[i]].frequency;
        lines.frequency.push_back(centre);
        lines.height.push_back(height);
        if (withDerivatives) {
            const std::size_t base = lines.dFrequency.size();
            lines.dFrequency.resize(base + n, 0.0);
            lines.dHeight.resize(base + n, 0.0);
            for (int j = 0; j < d; ++j) {
                double dHeight = 0.0, dMoment = 0.0;
                for (std::size_t r = i; r < end; ++r) {
                    const std::size_t l = order_[r] * d + j;
                    const StampedLine& line = g.lines[order_[r]];
                    dHeight += g.dHeight[l];
                    // About the centre, so that nothing is multiplied by the
                    // distance from 0 Hz.
                    dMoment += g.dHeight[l] * (line.frequency - centre) + line.amplitude * g.dFrequency[l];
                }
                lines.dHeight[base + columns_[j]] = dHeight;
                lines.dFrequency[base + columns_[j]] = height != 0.0 ? dMoment / height : 0.0;
            }
        }
        i = end;
    }
    merged_.resize(lines.frequency.size());
    for (std::size_t l = 0; l < merged_.size(); ++l) merged_[l] = {lines.height[l], lines.frequency[l]};
    // Grouped after merging, so that the groups index the merged lines.
    lines.group = line_groups(system_, merged_);
}

}  // namespace tessaly
