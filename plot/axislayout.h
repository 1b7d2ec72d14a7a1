// The horizontal axis of the spectrum plot, laid out in pixels before it is
// painted: axis line, unit text and its click target, major and minor ticks,
// and the tick labels that do not run into the unit text.
#ifndef TESSALY_PLOT_AXISLAYOUT_H
#define TESSALY_PLOT_AXISLAYOUT_H

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class PlotView;
class QFontMetrics;

// Rounds a wanted tick spacing v > 0 to 1, 2, 5 or 10 times a power of ten,
// from the one-digit mantissa of v: 1 -> 1, 2-3 -> 2, 4-8 -> 5, 9 -> 10.
double niceStep(double v);

// Major tick values from the step multiple at or just inside viewXMin to one
// step past viewXMax. A running value within 1e-10 steps of zero is snapped
// to 0 so that it is labelled "0". Empty for an unusable step and for more
// than kMaxTicks ticks.
QList<double> majorTicks(double viewXMin, double viewXMax, double step);
inline constexpr int kMaxTicks = 1000;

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
