#include "plot/plotcurve.h"

#include <algorithm>
#include <utility>

#include "plot/curvesummary.h"
#include "plot/plotview.h"

int indexOf(const quorvex::BaseList<double>& x, double value) {
    const int n = static_cast<int>(x.size());
    if (n < 2) return 0;
    const int k = truncToInt((value - x[0]) / (x[n - 1] - x[0]) * n);
    return std::clamp(k, 0, n - 1);
}

IndexRange curveRange(const quorvex::BaseList<double>& x, const quorvex::BaseList<double>& y,
                      const PlotView& view) {
    IndexRange r{indexOf(x, view.xMin()), indexOf(x, view.xMax())};
    if (r.last < r.first) std::swap(r.first, r.last);
    const int n = static_cast<int>(y.size());
    if (r.first >= 2) r.first -= 2;
    if (r.last < n - 1) r.last += 2;
    // A store caught between rebuilding one list and the other must not be read past its end.
    r.last = std::min({r.last, n, static_cast<int>(x.size())});
    r.first = std::min(r.first, r.last);
    return r;
}

namespace {

int columnOf(const PlotView& view, double x) {
    return truncToInt(view.transform(x, 0.0).x());
}

// One past the last index of the run of points in the column of `from`.
// Columns are monotonic in the index, so the run is found by galloping;
// neighbouring columns hold about as many points, so the previous run's
// length (`guess`) usually settles it with two probes.
int runEnd(const CurvePoints& points, int from, int last, const PlotView& view, int guess) {
    const int column = columnOf(view, points.x(from));
    auto in = [&](int k) { return columnOf(view, points.x(k)) == column; };
    // Runs alternate between two lengths: try the guess and its neighbours.
    const int probe = from + guess;
    if (guess > 2 && probe + 1 < last) {
        if (in(probe - 1)) {
            if (!in(probe)) return probe;
            if (!in(probe + 1)) return probe + 1;
        } else if (in(probe - 2)) {
            return probe - 1;
        }
    }
    int inside = from, step = 1;
    while (inside + step < last && in(inside + step)) {
        inside += step;
        step *= 2;
    }
    int outside = std::min(inside + step, last);
    while (outside - inside > 1) {
        const int mid = inside + (outside - inside) / 2;
        (in(mid) ? inside : outside) = mid;
    }
    return outside;
}

void appendPixel(QList<QPoint>& pixels, const CurvePoints& points, int k, const PlotView& view) {
    const QPointF p = view.transform(points.x(k), points.y(k));
    const QPoint pixel(truncToInt(p.x()), truncToInt(p.y()));
    if (pixels.isEmpty() || pixels.back() != pixel) pixels.append(pixel);
}

}  // namespace

void ListPoints::extremes(int from, int to, int& lowest, int& highest) const {
    if (summary_) {
        summary_->extremes(y_, from, to, lowest, highest);
        return;
    }
    lowest = highest = from;
    for (int k = from + 1; k < to; ++k) {
        if (y(k) < y(lowest)) lowest = k;
        if (y(k) > y(highest)) highest = k;
    }
}

QList<QPoint> buildCurve(const CurvePoints& points, int first, int last, const PlotView& view) {
    QList<QPoint> pixels;
    int guess = 0;
    for (int k = first; k < last;) {
        const int end = runEnd(points, k, last, view, guess);
        guess = end - k;
        appendPixel(pixels, points, k, view);
        if (end - k > 2) {
            int lowest = 0, highest = 0;
            points.extremes(k + 1, end - 1, lowest, highest);
            appendPixel(pixels, points, std::min(lowest, highest), view);
            appendPixel(pixels, points, std::max(lowest, highest), view);
        }
        if (end - k > 1) appendPixel(pixels, points, end - 1, view);
        k = end;
    }
    return pixels;
}

QList<QPoint> buildCurve(const quorvex::BaseList<double>& x, const quorvex::BaseList<double>& y, int first,
                         int last, const PlotView& view, const CurveSummary* summary) {
    return buildCurve(ListPoints(x, y, summary), first, last, view);
}

std::optional<double> interpolateAt(const double* x, const double* y, std::size_t n, double at) {
    // The negated test also refuses a NaN position.
    if (n < 2 || !(at >= x[0] && at <= x[n - 1])) return std::nullopt;
    const std::size_t right = std::max<std::size_t>(1, std::size_t(std::lower_bound(x, x + n, at) - x));
    const double dx = x[right] - x[right - 1];
    // Equal abscissae (a repeated point) have no slope between them.
    if (!(dx > 0.0)) return y[right];
    const double t = (at - x[right - 1]) / dx;
    return y[right - 1] + t * (y[right] - y[right - 1]);
}
