// The spectrum curve in pixels. Only the points of the visible range (plus
// two on each side, so the curve runs past both edges) are drawn, and the
// points that share a pixel column are reduced to the first, the lowest, the
// highest and the last of them: the segments between them cover exactly the
// pixels that joining every point would, so the work follows the pixels the
// curve crosses, not the number of points.
#ifndef TESSALY_PLOT_PLOTCURVE_H
#define TESSALY_PLOT_PLOTCURVE_H

#include <QList>
#include <QPoint>
#include <cstddef>
#include <optional>

#include "quorvex/base/base_list.h"

class CurveSummary;
class PlotView;

// Index of the point at abscissa value in the evenly spaced, monotonic x,
// found from its first and last values in constant time, clamped to [0, n).
// 0 when x has fewer than two points.
int indexOf(const quorvex::BaseList<double>& x, double value);

// y of the polyline (x, y) at `at`, as the curve is drawn between its points;
// x ascending. None outside [x[0], x[n-1]] or with fewer than two points.
std::optional<double> interpolateAt(const double* x, const double* y, std::size_t n, double at);

// Points [first, last) to draw for view.
struct IndexRange {
    int first = 0;
    int last = 0;
};
IndexRange curveRange(const quorvex::BaseList<double>& x, const quorvex::BaseList<double>& y,
                      const PlotView& view);

// The points a curve runs through, by index: x monotonic in k, and where
// the lowest and highest y of [from, to) lie (first indices; from < to).
// Derived sources (a trace matched to the curve, a residual) compute their
// values here instead of copying every point.
class CurvePoints {
  public:
    virtual ~CurvePoints() = default;
    virtual double x(int k) const = 0;
    virtual double y(int k) const = 0;
    virtual void extremes(int from, int to, int& lowest, int& highest) const = 0;
};

// Two lists, their extremes read from summary where it describes y.
class ListPoints final : public CurvePoints {
  public:
    ListPoints(const quorvex::BaseList<double>& x, const quorvex::BaseList<double>& y,
               const CurveSummary* summary = nullptr)
        : x_(x), y_(y), summary_(summary) {}
    double x(int k) const override { return x_[static_cast<unsigned>(k)]; }
    double y(int k) const override { return y_[static_cast<unsigned>(k)]; }
    void extremes(int from, int to, int& lowest, int& highest) const override;

  private:
    const quorvex::BaseList<double>& x_;
    const quorvex::BaseList<double>& y_;
    const CurveSummary* summary_;
};

// Pixels of the points [first, last), truncated toward zero, each column
// reduced as above, without consecutive repeats. The source must hold at
// least `last` points.
QList<QPoint> buildCurve(const CurvePoints& points, int first, int last, const PlotView& view);
// The same for two lists (x monotonic); a summary describing y lets long
// columns be reduced without reading every point.
QList<QPoint> buildCurve(const quorvex::BaseList<double>& x, const quorvex::BaseList<double>& y, int first,
                         int last, const PlotView& view, const CurveSummary* summary = nullptr);

#endif
