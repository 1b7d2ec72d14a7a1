// The horizontal axis of the spectrum plot, laid out in pixels before it is
// painted: axis line, unit text and its click target, major and minor ticks,
// and the tick labels that do not run into the unit text.
#ifndef TESSALY_PLOT_AXISLAYOUT_H
#define TESSALY_PLOT_AXISLAYOUT_H

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class PlotView;
class QFontMetrics;

// Rounds a wanted tick spacing v > 0 to 1, 2, 5 or 10 times a power of ten,
// from the one-digit mantissa of v: 1 -> 1, 2-3 -> 2, 4-8 -> 5, 9 -> 10.
double niceStep(double v);

// The major tick spacing for a view: niceStep of a fifth of the span, but
// never below the power of ten that covers four units in the last place of
// the view's ends, where neighbouring ticks could no longer be told apart.
double tickStep(double viewXMin, double viewXMax);

// Major tick values k * step for whole k, from the step multiple at or just
// inside viewXMin to one step past viewXMax (so a tick at zero is exactly
// 0). Empty for an unusable step, for more than kMaxTicks ticks and for
// multiples beyond the doubles' exact whole numbers.
QList<double> majorTicks(double viewXMin, double viewXMax, double step);
inline constexpr int kMaxTicks = 1000;

// Texts of ticks that are multiples of step (1, 2 or 5 times a power of ten):
// as many decimals as the step has, trailing zeros dropped ("1", "1.5",
// "3.6001"); in exponent form beyond 1e16 or below 1e-5 in magnitude, with
// the digits the step needs ("1.5e+300").
QStringList tickLabels(const QList<double>& ticks, double step);

struct AxisLabel {
    QPoint baseline;  // left end of the baseline
    QString text;
};

struct AxisLayout {
    int axisY = 0;
    QPoint unitBaseline;
    QRect unitRect;  // where the unit text lies, in the widget font
    QList<double> majorX;
    QList<double> minorX;
    QList<AxisLabel> labels;
};

// Lays out the axis of view for the unit text units. Widths of painted texts
// come from paintMetrics (the painter's font); the line height, unitRect and
// the room left for labels from widgetMetrics (the widget's font).
AxisLayout layoutAxis(const PlotView& view, const QString& units, const QFontMetrics& paintMetrics,
                      const QFontMetrics& widgetMetrics);

#endif
