#include "plot/axislayout.h"

#include <QFontMetrics>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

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

double tickStep(double viewXMin, double viewXMax) {
    const double wanted = niceStep((viewXMax - viewXMin) / 5.0);
    const double magnitude = std::max(std::fabs(viewXMin), std::fabs(viewXMax));
    const double ulp = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
    if (!(wanted > 0.0) || !std::isfinite(ulp)) return wanted;
    // A power of ten, so that the labels' last digit is a whole unit of it.
    return std::max(wanted, std::pow(10.0, std::ceil(std::log10(4.0 * ulp))));
}

QList<double> majorTicks(double viewXMin, double viewXMax, double step) {
    QList<double> ticks;
    if (!(step > 0.0) || !std::isfinite(step)) return ticks;
    const double first = std::trunc(viewXMin / step);
    const double last = std::trunc(viewXMax / step) + 1.0;
    // Beyond 2^53 neighbouring whole numbers, and so neighbouring ticks, coincide.
    constexpr double kExactWhole = 9007199254740992.0;
    if (!(std::fabs(first) < kExactWhole && std::fabs(last) < kExactWhole && last - first <= kMaxTicks))
        return ticks;
    for (double k = first; k <= last; ++k) {
        const double g = (k + 0.0) * step;  // + 0.0: trunc(-0.4) is -0, and "-0" is no label
        if (!std::isfinite(g)) break;
        ticks.append(g);
    }
    return ticks;
}

static QString withoutTrailingZeros(const QString& text) {
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = e < 0 ? text : text.left(e);
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
    }
    return e < 0 ? mantissa : mantissa + text.mid(e);
}

// floor(log10(v)) for v > 0, kept within the doubles' exponents.
static int decimalExponent(double v) {
    // The hair above keeps log10 of an exact power of ten from landing just below it.
    return static_cast<int>(std::clamp(std::floor(std::log10(v) + 1e-9), -400.0, 400.0));
}

QStringList tickLabels(const QList<double>& ticks, double step) {
    QStringList labels;
    if (!(step > 0.0) || !std::isfinite(step)) {
        for (double g : ticks) labels << QString::number(g, 'g', QLocale::FloatingPointShortest);
        return labels;
    }
    const int stepExponent = decimalExponent(step);
    double magnitude = 0.0;
    for (double g : ticks) magnitude = std::max(magnitude, std::fabs(g));
    const int exponent = magnitude > 0.0 ? decimalExponent(magnitude) : stepExponent;
    const bool scientific = exponent >= 16 || exponent < -5;
    // No more digits than a double holds.
    const int digits = std::clamp(scientific ? exponent - stepExponent : -stepExponent, 0, 25);
    for (double g : ticks) labels << withoutTrailingZeros(QString::number(g, scientific ? 'e' : 'f', digits));
    return labels;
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

static void addLabels(AxisLayout& axis, const PlotView& view, const QList<double>& ticks, double step,
                      const QFontMetrics& paintMetrics, const QFontMetrics& widgetMetrics) {
    // Ticks this far off-screen are never seen, and their pixels would overflow an int.
    constexpr double kFarPixel = 1e8;
    const QStringList texts = tickLabels(ticks, step);
    // A label is drawn whole or not at all: one cut at the plot's edge would
    // show another number ("12" as "2"). So ticks off the plot get none, and
    // the label of a tick near an edge moves inward by up to half its width;
    // one that runs into the unit text or its neighbour is left out. Ticks
    // ascend in value, so their pixels descend.
    int leftmostTaken = axis.unitRect.left() - 2;
    for (qsizetype t = 0; t < ticks.size(); ++t) {
        const double px = axis.majorX[t];
        if (!(std::fabs(px) < kFarPixel) || px < 0.0 || px > view.width()) continue;
        const QString& label = texts[t];
        const int w = paintMetrics.horizontalAdvance(label);
        const int room = widgetMetrics.horizontalAdvance(label);
        const int lx = std::max(std::min(truncToInt(px - w / 2), view.width() - room), 0);
        if (lx + room >= leftmostTaken) continue;
        axis.labels.append({QPoint(lx, view.height() - 4), label});
        leftmostTaken = lx - 2;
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

    const double step = tickStep(view.xMin(), view.xMax());
    const QList<double> ticks = majorTicks(view.xMin(), view.xMax(), step);
    addTicks(axis, view, ticks, step);
    addLabels(axis, view, ticks, step, paintMetrics, widgetMetrics);
    return axis;
}
