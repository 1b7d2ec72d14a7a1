/*
 * Maps data coordinates to the pixels of a plot area and computes the zooms, shifts and fits that
 * change the visible range. Every range change ends in setRange, which stores limits and spans,
 * and updateFactors then derives the data units per pixel. setSize ends there too, so size and
 * range may be set in either order, but both are needed before transform or invTransform gives
 * useful results. The free functions find ranges in the spectrum's points; fitXRange feeds one of
 * them into fitTo.
 */
#include "plot/plotview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

int truncToInt(double v) {
    // NaN would fail both comparisons below and reach the cast, which is undefined for it, as for
    // values outside the int range.
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (v <= lo) return std::numeric_limits<int>::min();
    if (v >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

std::optional<std::pair<double, double>> linesXRange(const quorvex::BaseList<double>& x,
                                                     const quorvex::BaseList<double>& y, double fraction,
                                                     double margin) {
    const unsigned n = std::min(x.size(), y.size());
    if (n < 2) return std::nullopt;
    double largest = 0.0;
    for (unsigned k = 0; k < n; ++k) largest = std::max(largest, std::fabs(y[k]));
    // With a fraction below 1, a positive maximum guarantees that at least one point passes the
    // threshold, so first and last are valid indices below.
    if (!(largest > 0.0)) return std::nullopt;
    const double threshold = fraction * largest;
    unsigned first = n, last = 0;
    for (unsigned k = 0; k < n; ++k) {
        if (std::fabs(y[k]) <= threshold) continue;
        first = std::min(first, k);
        last = k;
    }
    const double spacing = std::fabs(x[n - 1] - x[0]) / (n - 1);
    // With 11 points from 0 to 10 and a single line at 4, the width is 0, so the pad is the
    // spacing 1 and the range 3 to 5.
    const double pad = std::max(margin * (x[last] - x[first]), spacing);
    return std::make_pair(x[first] - pad, x[last] + pad);
}

std::pair<double, double> yRangeOver(double xMin, double xMax, const quorvex::BaseList<double>& x,
                                     const quorvex::BaseList<double>& y, double dataYMin, double dataYMax) {
    if (xMin > xMax) std::swap(xMin, xMax);
    double low = dataYMin, high = dataYMax;
    bool any = false;
    for (unsigned k = 0; k < x.size() && k < y.size(); ++k) {
        if (x[k] < xMin || x[k] > xMax) continue;
        // The first point inside replaces the fallback limits, which would otherwise widen the
        // result.
        low = any ? std::min(low, y[k]) : y[k];
        high = any ? std::max(high, y[k]) : y[k];
        any = true;
    }
    return {low, high};
}

void PlotView::setSize(int width, int height) {
    width_ = width;
    height_ = height;
    updateFactors();
}

void PlotView::setRange(double xMin, double xMax, double yMin, double yMax) {
    xMin_ = xMin;
    xMax_ = xMax;
    if (yMin == yMax) {
        yMin_ = yMin - 5.0;
        yMax_ = yMax + 5.0;
    } else {
        yMin_ = yMin;
        yMax_ = yMax;
    }
    xSpan_ = xMax_ - xMin_;
    ySpan_ = yMax_ - yMin_;
    updateFactors();
}

void PlotView::fitTo(double dataXMin, double dataXMax, double dataYMin, double dataYMax) {
    const double d = dataYMax - dataYMin;
    setRange(dataXMin, dataXMax, dataYMin - 0.2 * d, dataYMax + 0.1 * d);
}

QPointF PlotView::transform(double x, double y) const {
    // With width 100 and x from 0 to 10, a pixel is 0.1 units, so x = 2.5 lies at 100 - 25 = 75.
    return QPointF(width_ - (x - xMin_) / xPerPixel_, height_ - (y - yMin_) / yPerPixel_);
}

QPointF PlotView::invTransform(double px, double py) const {
    return QPointF(xMin_ + (width_ - px) * xPerPixel_, yMin_ + (height_ - py) * yPerPixel_);
}

void PlotView::scale(double m, double v, double anchorFraction, double dataWidth, double minSpan) {
    const double newXSpan = xSpan_ + 2.0 * m;
    // Only narrowing stops at minSpan, so a view already below it can still widen.
    if (newXSpan >= dataWidth || !(newXSpan > 0.0) || (m < 0.0 && newXSpan < minSpan)) m = 0.0;
    // Without this the view would turn upside down instead of zooming further.
    if (!(ySpan_ - (1.0 + kYScaleShare) * v > 0.0)) v = 0.0;
    // The 2m of widening is split so that the anchor stays: 0 to 10 with m = 1 and anchor 0.25
    // becomes -1.5 to 10.5, and column 0.25 still shows 7.5. A refused x step leaves the y step in
    // force, and the reverse.
    setRange(xMin_ - 2.0 * (1.0 - anchorFraction) * m, xMax_ + 2.0 * anchorFraction * m,
             yMin_ + kYScaleShare * v, yMax_ - v);
}

void PlotView::shift(double m) {
    setRange(xMin_ - m, xMax_ - m, yMin_, yMax_);
}

void PlotView::keepHalfOver(double dataXMin, double dataXMax) {
    const double half = xSpan_ / 2.0;
    if (dataXMax - xMin_ < half) {
        // A view of 98 to 108 over data ending at 100 gets d = 100 - 5 - 98 = -3 and becomes 95 to
        // 105.
        const double d = dataXMax - half - xMin_;
        setRange(xMin_ + d, xMax_ + d, yMin_, yMax_);
    }
    if (xMax_ - dataXMin < half) {
        const double d = dataXMin + half - xMax_;
        setRange(xMin_ + d, xMax_ + d, yMin_, yMax_);
    }
}

void PlotView::zoomXAbout(double x, double factor, double dataWidth, double minSpan) {
    double span = xSpan_ * factor;
    if (span > dataWidth) span = dataWidth;
    // The not-greater-than form also refuses a NaN factor.
    if (!(span > 0.0) || (span < xSpan_ && span < minSpan)) return;
    // Taken from the capped span, so both sides shrink alike: 0 to 10 halved about 8 gives 4 to 9,
    // with 8 still a fifth from the left.
    const double k = span / xSpan_;
    setRange(x - (x - xMin_) * k, x + (xMax_ - x) * k, yMin_, yMax_);
}

void PlotView::zoomYAbout(double y, double factor) {
    if (!(ySpan_ * factor > 0.0)) return;
    setRange(xMin_, xMax_, y - (y - yMin_) * factor, y + (yMax_ - y) * factor);
}

bool PlotView::zoomToBox(double x0, double y0, double x1, double y1, double minSpan) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Equal y values must be refused here, since setRange would widen them by 5 each way.
    if (!(x1 - x0 > 0.0) || x1 - x0 < minSpan || !(y1 - y0 > 0.0)) return false;
    setRange(x0, x1, y0, y1);
    return true;
}

void PlotView::scaleX(double factor) {
    setRange(factor * xMin_, factor * xMax_, yMin_, yMax_);
}

void PlotView::fitXRange(double xMin, double xMax, const quorvex::BaseList<double>& x,
                         const quorvex::BaseList<double>& y, double dataYMin, double dataYMax) {
    // setRange keeps the order it is given, so the limits are sorted before fitTo passes them on.
    if (xMin > xMax) std::swap(xMin, xMax);
    const auto [low, high] = yRangeOver(xMin, xMax, x, y, dataYMin, dataYMax);
    fitTo(xMin, xMax, low, high);
}

void PlotView::updateFactors() {
    xPerPixel_ = xSpan_ / width_;
    yPerPixel_ = ySpan_ / height_;
}
