#include "plot/axislayout.h"

#include <QFontMetrics>
#include <cmath>

#include "plot/plotview.h"

double niceStep(double v) {
    QString text = QStringLiteral("%1").arg(v, 0, 'e', 0);
    const QChar first = text.isEmpty() ? QChar() : text.at(0);
    if (first == QLatin1Char('3')) {
        text[0] = QLatin1Char('2');
    } else if (first >= QLatin1Char('4') && first <= QLatin1Char('8')) {
        text[0] = QLatin1Char('5');
    } else if (first == QLatin1Char('9')) {
        text[0] = QLatin1Char('0');
        text.prepend(QLatin1Char('1'));
    }
    return text.toDouble();
}

QList<double> majorTicks(double viewXMin, double viewXMax, double step) {
    QList<double> ticks;
    if (!(step > 0.0) || !std::isfinite(step)) return ticks;
    const double start = truncToInt(viewXMin / step) * step;
    const double end = (truncToInt(viewXMax / step) + 1.0) * step;
    const double count = (end - start) / step;
    if (!(count <= kMaxTicks)) return ticks;
    // The pass limit also ends the loop where adding step no longer changes g.
    double g = start;
    for (int pass = 0; g <= end && pass <= kMaxTicks; ++pass) {
        if (std::fabs(g / step) < 1e-10) g = 0.0;
        ticks.append(g);
        g += step;
    }
    return ticks;
}

static void addTicks(AxisLayout& axis, const PlotView& view, const QList<double>& ticks, double step) {
    const double minor = step / 5.0;
    for (int t = 0; t < ticks.size(); ++t) {
        const double g = ticks[t];
        axis.majorX.append(view.transform(g, 0.0).x());
        if (t == 0) {
            for (int i = 0; i < 5; ++i) axis.minorX.append(view.transform(g - i * minor, 0.0).x());
        }
        for (int i = 0; i < 5; ++i) axis.minorX.append(view.transform(g + i * minor, 0.0).x());
    }
}

static void addLabels(AxisLayout& axis, const PlotView& view, const QList<double>& ticks,
                      const QFontMetrics& paintMetrics, const QFontMetrics& widgetMetrics) {
    for (int t = 0; t < ticks.size(); ++t) {
        const QString label = QStringLiteral("%1").arg(ticks[t], 0, 'g', -1);
        const int w = paintMetrics.horizontalAdvance(label);
        const int lx = truncToInt(axis.majorX[t] - w / 2);
        if (lx + widgetMetrics.horizontalAdvance(label) + 2 < axis.unitRect.left())
            axis.labels.append({QPoint(lx, view.height() - 4), label});
    }
}

AxisLayout layoutAxis(const PlotView& view, const QString& units, const QFontMetrics& paintMetrics,
                      const QFontMetrics& widgetMetrics) {
    const int w = view.width();
    const int h = view.height();
    AxisLayout axis;
    axis.axisY = h - widgetMetrics.height() - 9;

    const int unitWidth = paintMetrics.horizontalAdvance(units);
    axis.unitBaseline = QPoint(w - unitWidth - 4, h - 4);
    axis.unitRect = widgetMetrics.boundingRect(units);
    axis.unitRect.moveLeft(w - unitWidth - 4);
    axis.unitRect.moveBottom(h - 4);

    const double step = niceStep(view.xSpan() / 5.0);
    const QList<double> ticks = majorTicks(view.xMin(), view.xMax(), step);
    addTicks(axis, view, ticks, step);
    addLabels(axis, view, ticks, paintMetrics, widgetMetrics);
    return axis;
}
