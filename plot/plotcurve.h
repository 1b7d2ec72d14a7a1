// The spectrum curve in pixels. Only the points of the visible range (plus
// two on each side, so the curve runs past both edges) are converted, and
// consecutive points on the same pixel are kept once: the segments painted
// are bounded by the pixels the curve crosses, not by the number of points.
#ifndef TESSALY_PLOT_PLOTCURVE_H
#define TESSALY_PLOT_PLOTCURVE_H

#include <QList>
#include <QPoint>

#include "quorvex/base/base_list.h"

class PlotView;

// Index of the point at abscissa value in the evenly spaced, monotonic x,
// found from its first and last values in constant time, clamped to [0, n).
// 0 when x has fewer than two points.
int indexOf(const quorvex::BaseList<double>& x, double value);

// Points [first, last) to draw for view.
struct IndexRange {
    int first = 0;
    int last = 0;
};
IndexRange curveRange(const quorvex::BaseList<double>& x, const quorvex::BaseList<double>& y,
                      const PlotView& view);

// Pixels of the points [first, last), truncated toward zero, without
// consecutive repeats. Both lists must hold at least last items.
QList<QPoint> buildCurve(const quorvex::BaseList<double>& x, const quorvex::BaseList<double>& y, int first,
                         int last, const PlotView& view);

#endif
