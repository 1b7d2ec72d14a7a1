// PlotView: the mapping between data coordinates and the pixels of a
// width x height area, as a plain value. The x axis runs right to left (xMax
// at pixel 0, xMin at pixel width), the y axis upward (yMax at pixel 0, yMin
// at pixel height). Scaling, shifting and fitting are arithmetic on this
// value, so they can be checked without a widget.
#ifndef TESSALY_PLOT_PLOTVIEW_H
#define TESSALY_PLOT_PLOTVIEW_H

#include <QPointF>
#include <optional>
#include <utility>

#include "quorvex/base/base_list.h"

// v truncated toward zero to an int. Values beyond the int range saturate and
// NaN gives 0, so far off-screen points and absurd zooms stay defined.
int truncToInt(double v);

// The x range that frames every line of the spectrum (x, y): from the first
// to the last point whose |y| exceeds `fraction` of the largest |y|, widened
// on each side by `margin` times its width, and by at least one point
// spacing, so that a single-point line still has a width. x ascending. None
// for fewer than two points or a spectrum of zeros.
std::optional<std::pair<double, double>> linesXRange(const quorvex::BaseList<double>& x,
                                                     const quorvex::BaseList<double>& y, double fraction,
                                                     double margin);

// The lowest and highest y of the points of (x, y) whose x lies between
// xMin and xMax (either order), or [dataYMin, dataYMax] when none does.
std::pair<double, double> yRangeOver(double xMin, double xMax, const quorvex::BaseList<double>& x,
                                     const quorvex::BaseList<double>& y, double dataYMin, double dataYMax);

class PlotView {
  public:
    // Share of a vertical drag that moves yMin. 0.2 / 1.1: on a view fitted to
    // data starting at intensity 0 (yMin = -0.2 d, yMax = 1.1 d) that
    // intensity keeps its height while the peaks grow or shrink.
    static constexpr double kYScaleShare = 0.18181818181818;
    // Point spacings a view is narrowed to at most: narrower ones show nothing
    // more, and their tick labels would run out of digits.
    static constexpr int kMinSpanPoints = 4;

    // Pixel size of the area; the visible range is kept.
    void setSize(int width, int height);
    // Visible range as given; equal y limits are widened by 5 each way so that
    // a flat spectrum still has a height. x limits are not reordered.
    void setRange(double xMin, double xMax, double yMin, double yMax);
    // The whole abscissa, 20 % of the intensity span free below, 10 % above.
    void fitTo(double dataXMin, double dataXMax, double dataYMin, double dataYMax);

    // Pixel position of the data point (x, y); the inverse of invTransform.
    QPointF transform(double x, double y) const;
    QPointF invTransform(double px, double py) const;

    // One step of a scaling drag. m and v are the pointer movement in data
    // units (m > 0: moved left, widens x; v > 0: moved up, narrows y); the
    // x value at the pixel column anchorFraction * width stays in place.
    // An x step that would bring the span to dataWidth or beyond, or to zero
    // or below, is refused, and so is a narrowing one to below minSpan
    // (kMinSpanPoints point spacings); so is a y step that would leave no height.
    void scale(double m, double v, double anchorFraction, double dataWidth, double minSpan = 0.0);
    // Moves the x range by -m, keeping its span.
    void shift(double m);
    // Moves the x range so that at least half of it lies over [dataXMin, dataXMax].
    void keepHalfOver(double dataXMin, double dataXMax);
    // Scales the x span by factor (< 1 zooms in) with the value x kept at its
    // pixel column. The span is capped at dataWidth, since a wider view shows
    // only empty axis; a step to below minSpan, or to no span, is refused.
    void zoomXAbout(double x, double factor, double dataWidth, double minSpan = 0.0);
    // Scales the y span by factor with the value y kept at its pixel row; a
    // step to no height is refused.
    void zoomYAbout(double y, double factor);
    // Shows the box between the data points (x0, y0) and (x1, y1), corners in
    // any order. A box narrower than minSpan or without height is refused (a
    // click rather than a drag). Returns whether the view changed.
    bool zoomToBox(double x0, double y0, double x1, double y1, double minSpan = 0.0);
    // Multiplies both x limits by factor, keeping y: the same region on an
    // axis whose numbers changed scale (ppm and Hz, another frequency).
    void scaleX(double factor);
    // Shows x from xMin to xMax (in either order) with the intensities fitted
    // as fitTo does to yRangeOver those limits.
    void fitXRange(double xMin, double xMax, const quorvex::BaseList<double>& x,
                   const quorvex::BaseList<double>& y, double dataYMin, double dataYMax);

    double xMin() const { return xMin_; }
    double xMax() const { return xMax_; }
    double yMin() const { return yMin_; }
    double yMax() const { return yMax_; }
    double xSpan() const { return xSpan_; }
    double ySpan() const { return ySpan_; }
    double xPerPixel() const { return xPerPixel_; }
    double yPerPixel() const { return yPerPixel_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    void updateFactors();

    // An empty, inverted range until the first setRange.
    double xMin_ = 1e36;
    double xMax_ = -1e36;
    double yMin_ = 1e36;
    double yMax_ = -1e36;
    double xSpan_ = 0.0;
    double ySpan_ = 0.0;
    double xPerPixel_ = 0.0;
    double yPerPixel_ = 0.0;
    int width_ = 0;
    int height_ = 0;
};

#endif
