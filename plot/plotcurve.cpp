#include "plot/plotcurve.h"

#include <algorithm>
#include <utility>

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

QList<QPoint> buildCurve(const quorvex::BaseList<double>& x, const quorvex::BaseList<double>& y, int first,
                         int last, const PlotView& view) {
    QList<QPoint> points;
    for (int k = first; k < last; ++k) {
        const QPointF p = view.transform(x[k], y[k]);
        const QPoint pixel(truncToInt(p.x()), truncToInt(p.y()));
        if (points.isEmpty() || points.back() != pixel) points.append(pixel);
    }
    return points;
}
