/*
 * Reduces a trace and the curve under it to block sums and convex hulls, so that a view's scale
 * factor and residual extremes come from whole blocks plus loose points at the ends. rebuild()
 * works in stages, trace, curve, then hull, and each later stage depends on the one before;
 * describes() tells whether the result still fits its sources. The trace is read through bare
 * pointers, so its storage must outlive the queries. residualExtremes() needs the hull built and
 * divides by f, which factor() keeps positive.
 */
#include "plot/tracesummary.h"

#include <algorithm>
#include <array>

#include "plot/datastore.h"
#include "plot/plotpainter.h"

namespace {

constexpr int kBlock = CurveSummary::kBlock;

}  // namespace

bool TraceSummary::curveIs(const DataStore& store) const {
    return hasCurve_ && curveX_ == store.xvector.vector() && curveY_ == store.yvector.vector() &&
           curveSize_ == std::min(store.xvector.size(), store.yvector.size()) && revision_ == store.revision &&
           units_ == store.units && frequency_ == store.frequency;
}

bool TraceSummary::describes(const PlotTrace& trace, const DataStore& store, bool withCurve,
                             bool withHull) const {
    const std::size_t n = std::min(trace.ppm.size(), trace.y.size());
    if (!built_ || ppm_ != trace.ppm.data() || y_ != trace.y.data() || n_ != n) return false;
    if (unit_ != (store.units == 1 ? store.frequency : 1.0)) return false;
    if ((withCurve || withHull) && !curveIs(store)) return false;
    return !withHull || hasHull_;
}

void TraceSummary::rebuild(const PlotTrace& trace, const DataStore& store, bool withCurve, bool withHull) {
    const std::size_t n = std::min(trace.ppm.size(), trace.y.size());
    const double unit = store.units == 1 ? store.frequency : 1.0;
    if (!built_ || ppm_ != trace.ppm.data() || y_ != trace.y.data() || n_ != n || unit_ != unit) {
        built_ = true;
        ppm_ = trace.ppm.data();
        y_ = trace.y.data();
        n_ = n;
        unit_ = unit;
        // The curve is sampled at the trace's own points, so a new trace invalidates it and the
        // hull with it.
        hasCurve_ = hasHull_ = false;
        extremes_.clear();
        if (n > 0)
            extremes_.rebuild(quorvex::BaseList<double>(static_cast<unsigned>(n), const_cast<double*>(y_)), 0);
    }
    if ((withCurve || withHull) && !curveIs(store)) rebuildCurve(store);
    if (withHull && !hasHull_) rebuildHull();
}

// The curve at the trace's points by one merge of the two ascending
// abscissae, interpolated as interpolateAt does (the same bracket, the same
// arithmetic), so the values equal the ones a search per point would give.
void TraceSummary::rebuildCurve(const DataStore& store) {
    const std::size_t points = std::min(store.xvector.size(), store.yvector.size());
    curveX_ = store.xvector.vector();
    curveY_ = store.yvector.vector();
    curveSize_ = static_cast<unsigned>(points);
    revision_ = store.revision;
    units_ = store.units;
    frequency_ = store.frequency;
    hasCurve_ = true;
    hasHull_ = false;
    curve_.clear();
    curveFirst_ = 0;
    const int n = size();
    const int blocks = (n + kBlock - 1) / kBlock;
    sums_.assign(static_cast<std::size_t>(blocks), Sums{});
    // One point spans no interval; curve_ stays empty, and factor() then returns 1.
    if (points < 2) return;
    const double* cx = curveX_;
    const double* cy = curveY_;
    int k = 0;
    while (k < n && !(x(k) >= cx[0])) ++k;
    curveFirst_ = k;
    // right never moves back, because both abscissae ascend. With cx = 0, 1, 3 and a point at 2,
    // it stops at index 2, and the value lies half way between cy[1] and cy[2].
    std::size_t right = 1;
    for (; k < n; ++k) {
        const double at = x(k);
        // Stopping at the first point past the end keeps curve_ free of gaps, which curveAt()
        // relies on when it indexes by k - curveFirst_.
        if (!(at <= cx[points - 1])) break;
        while (right < points - 1 && cx[right] < at) ++right;
        const double dx = cx[right] - cx[right - 1];
        // Two curve points at the same abscissa would divide by zero, so the right one's value is
        // taken.
        const double c = !(dx > 0.0) ? cy[right]
                                     : cy[right - 1] + (at - cx[right - 1]) / dx * (cy[right] - cy[right - 1]);
        curve_.push_back(c);
        Sums& sums = sums_[static_cast<std::size_t>(k / kBlock)];
        sums.curveTrace += c * y_[k];
        sums.curveCurve += c * c;
    }
}

// Andrew's monotone chain over each block's points (c, t), sorted by c.
void TraceSummary::rebuildHull() {
    const IndexRange range = curveRange();
    const int blocks = (size() + kBlock - 1) / kBlock;
    hullStart_.assign(static_cast<std::size_t>(blocks) + 1, 0);
    lowerCount_.assign(static_cast<std::size_t>(blocks), 0);
    hull_.clear();
    // Offsets are kept in bytes, so kBlock must not exceed 256, and a lower chain's count must
    // stay within 255.
    std::array<std::uint8_t, kBlock> order{}, chain{};
    auto c = [&](int b, int o) { return curveAt(b * kBlock + o); };
    auto t = [&](int b, int o) { return y_[b * kBlock + o]; };
    for (int b = 0; b < blocks; ++b) {
        // Set before the skip below, so a block the curve does not reach gets an empty hull range.
        hullStart_[static_cast<std::size_t>(b)] = static_cast<std::uint32_t>(hull_.size());
        const int from = std::max(b * kBlock, range.first), to = std::min((b + 1) * kBlock, range.last);
        if (from >= to) continue;
        int m = 0;
        for (int k = from; k < to; ++k) order[static_cast<std::size_t>(m++)] = std::uint8_t(k - b * kBlock);
        std::sort(order.begin(), order.begin() + m, [&](std::uint8_t p, std::uint8_t q) {
            return c(b, p) < c(b, q) || (c(b, p) == c(b, q) && t(b, p) < t(b, q));
        });
        auto cross = [&](std::uint8_t o, std::uint8_t a, std::uint8_t p) {
            return (c(b, a) - c(b, o)) * (t(b, p) - t(b, o)) - (t(b, a) - t(b, o)) * (c(b, p) - c(b, o));
        };
        for (int sign : {1, -1}) {  // the lower chain turns left, the upper right
            int h = 0;
            // A vertex is popped when the next point makes it collinear or turns the wrong way.
            // For (0,0), (1,1), (2,0) the cross product is -2: the lower chain drops the middle
            // point, the upper keeps it.
            for (int i = 0; i < m; ++i) {
                const std::uint8_t p = order[static_cast<std::size_t>(i)];
                while (h >= 2 && sign * cross(chain[std::size_t(h - 2)], chain[std::size_t(h - 1)], p) <= 0.0) --h;
                chain[static_cast<std::size_t>(h++)] = p;
            }
            hull_.insert(hull_.end(), chain.begin(), chain.begin() + h);
            if (sign == 1) lowerCount_[static_cast<std::size_t>(b)] = std::uint8_t(h);
        }
    }
    hullStart_[static_cast<std::size_t>(blocks)] = static_cast<std::uint32_t>(hull_.size());
    hasHull_ = true;
}

// Two binary searches find the first point at or above low and the first above high. For x = 1, 2,
// 3, 4 and the interval [2, 3] they give 1 and 3, that is points 1 and 2. An interval with high
// below low comes out empty.
IndexRange TraceSummary::within(double low, double high) const {
    // x(k) is monotonic in k: the same products the points are drawn at.
    auto firstWhere = [this](auto holds) {
        int lo = 0, hi = size();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (holds(x(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const int first = firstWhere([low](double at) { return at >= low; });
    const int last = firstWhere([high](double at) { return at > high; });
    return {first, std::max(first, last)};
}

double TraceSummary::factor(double low, double high) const {
    IndexRange r = within(low, high);
    const IndexRange curve = curveRange();
    r.first = std::max(r.first, curve.first);
    r.last = std::min(r.last, curve.last);
    double curveTrace = 0.0, curveCurve = 0.0;
    int k = r.first;
    auto point = [&](int at) {
        const double c = curveAt(at);
        curveTrace += c * y_[at];
        curveCurve += c * c;
    };
    // Loose points lead up to a block boundary, whole blocks follow, and loose points finish. With
    // blocks of 4, [3, 9) would be point 3, the block 4 to 7, then point 8. An empty overlap
    // passes through all three loops untouched.
    for (; k < r.last && k % kBlock != 0; ++k) point(k);
    for (; k + kBlock <= r.last; k += kBlock) {
        const Sums& sums = sums_[static_cast<std::size_t>(k / kBlock)];
        curveTrace += sums.curveTrace;
        curveCurve += sums.curveCurve;
    }
    for (; k < r.last; ++k) point(k);
    return curveTrace > 0.0 && curveCurve > 0.0 ? curveCurve / curveTrace : 1.0;
}

void TraceSummary::traceExtremes(int from, int to, int& lowest, int& highest) const {
    extremes_.extremes(quorvex::BaseList<double>(static_cast<unsigned>(n_), const_cast<double*>(y_)), from, to,
                       lowest, highest);
}

void TraceSummary::residualBlock(int block, double s, int& lowest, int& highest, double& low,
                                 double& high) const {
    const std::uint8_t* hull = hull_.data();
    const std::uint32_t start = hullStart_[static_cast<std::size_t>(block)];
    const std::uint32_t end = hullStart_[static_cast<std::size_t>(block) + 1];
    const std::uint32_t lowerEnd = start + lowerCount_[static_cast<std::size_t>(block)];
    const int base = block * kBlock;
    const double* t = y_ + base;
    const double* c = curve_.data() + (base - curveFirst_);
    // With s positive, the smallest t - s * c lies on the lower chain and the largest on the
    // upper, so each chain is searched for one extreme.
    for (std::uint32_t i = start; i < lowerEnd; ++i) {
        const double v = t[hull[i]] - s * c[hull[i]];
        if (v < low) {
            low = v;
            lowest = base + hull[i];
        }
    }
    for (std::uint32_t i = lowerEnd; i < end; ++i) {
        const double v = t[hull[i]] - s * c[hull[i]];
        if (v > high) {
            high = v;
            highest = base + hull[i];
        }
    }
}

void TraceSummary::residualExtremes(int from, int to, double f, int& lowest, int& highest) const {
    const double s = 1.0 / f;
    auto value = [&](int k) { return y_[k] - s * curveAt(k); };
    lowest = highest = from;
    double low = value(from), high = low;
    auto take = [&](int k) {
        const double v = value(k);
        if (v < low) {
            low = v;
            lowest = k;
        }
        if (v > high) {
            high = v;
            highest = k;
        }
    };
    // from has already been taken as the starting value. When it opens a block, the rest of that
    // block goes point by point, because k is then past the boundary.
    int k = from + 1;
    for (; k < to && k % kBlock != 0; ++k) take(k);
    for (; k + kBlock <= to; k += kBlock) residualBlock(k / kBlock, s, lowest, highest, low, high);
    for (; k < to; ++k) take(k);
}
