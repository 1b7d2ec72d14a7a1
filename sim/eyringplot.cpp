/*
 * Draws ln(k/T) against 1/T with the fitted line and returns the picture as PNG bytes. eyring_png
 * finds and widens the data ranges and maps values to pixels through Range::fraction, while
 * draw_axes goes the other way and labels its ticks through Range::at. Both need the same ranges
 * and frame, or the ticks would not match the points. The axes come last, with clipping off,
 * because their labels lie outside the frame.
 */
#include "sim/eyringplot.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

constexpr int kTicks = 5;
constexpr double kPadding = 0.08;  // of each range, so no point sits on the frame

// fraction and at undo each other: in the range 2 to 4, 2.5 has the fraction 0.25 and at(0.25) is
// 2.5. high must differ from low, or fraction divides by zero.
struct Range {
    double low, high;
    double fraction(double v) const { return (v - low) / (high - low); }
    double at(double fraction) const { return low + fraction * (high - low); }
};

// The data range widened by kPadding; a single value gets a range of its own.
Range padded(double low, double high) {
    // Equal bounds get a tenth of their size as span, at least 0.1: a lone 3 has the span 0.3 and
    // the range 2.976 to 3.024.
    const double span = high > low ? high - low : std::max(std::abs(low), 1.0) * 0.1;
    return {low - kPadding * span, high + kPadding * span};
}

double inverse(double temperature) {
    return 1.0 / temperature;
}
double log_rate_over_t(const RatePoint& p) {
    return std::log(p.rate / p.temperature);
}

void draw_axes(QPainter& p, const QRect& frame, const Range& x, const Range& y) {
    const QFontMetrics metrics = p.fontMetrics();
    p.setPen(Qt::black);
    p.drawRect(frame);
    for (int i = 0; i < kTicks; ++i) {
        // Ticks sit mid-way in five equal parts, at 0.1, 0.3, 0.5, 0.7 and 0.9 of each axis, which
        // keeps them off the corners.
        const double f = (i + 0.5) / kTicks;
        const int px = frame.left() + static_cast<int>(f * frame.width());
        // Pixel rows count downwards, so the height is taken off the bottom edge.
        const int py = frame.bottom() - static_cast<int>(f * frame.height());
        p.drawLine(px, frame.bottom(), px, frame.bottom() - 5);
        p.drawLine(frame.left(), py, frame.left() + 5, py);
        const QString xText = QString::number(x.at(f), 'g', 4);
        const QString yText = QString::number(y.at(f), 'g', 4);
        p.drawText(px - metrics.horizontalAdvance(xText) / 2, frame.bottom() + metrics.height(), xText);
        p.drawText(frame.left() - metrics.horizontalAdvance(yText) - 6, py + metrics.ascent() / 2, yText);
    }
    const QString xLabel = QStringLiteral("1/T (1/K)");
    p.drawText(frame.center().x() - metrics.horizontalAdvance(xLabel) / 2,
               frame.bottom() + 2 * metrics.height() + 4, xLabel);
    // The turn makes the title read upwards about the new origin; restore undoes it for later
    // drawing.
    p.save();
    p.translate(metrics.height(), frame.center().y());
    p.rotate(-90);
    const QString yLabel = QStringLiteral("ln(k/T)");
    p.drawText(-metrics.horizontalAdvance(yLabel) / 2, 0, yLabel);
    p.restore();
}

}  // namespace

QByteArray eyring_png(const std::vector<RatePoint>& points, const EyringFit& fit, QSize size) {
    // The first point starts all four bounds, so points must not be empty.
    double xLow = inverse(points.front().temperature), xHigh = xLow;
    double yLow = log_rate_over_t(points.front()), yHigh = yLow;
    for (const RatePoint& point : points) {
        xLow = std::min(xLow, inverse(point.temperature));
        xHigh = std::max(xHigh, inverse(point.temperature));
        yLow = std::min(yLow, log_rate_over_t(point));
        yHigh = std::max(yHigh, log_rate_over_t(point));
    }
    const Range x = padded(xLow, xHigh);
    // The line is drawn over the padded x range, so the y range holds its ends too.
    const double lineLeft = fit.intercept + fit.slope * x.low, lineRight = fit.intercept + fit.slope * x.high;
    const Range y = padded(std::min({yLow, lineLeft, lineRight}), std::max({yHigh, lineLeft, lineRight}));

    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int line = p.fontMetrics().height();
    // The margins follow the font: at a height of 15 the frame starts 90 pixels from the left,
    // room for tick labels and the turned title.
    const QRect frame(QPoint(6 * line, line), QPoint(size.width() - line - 1, size.height() - 3 * line - 1));
    const auto to_pixel = [&](double vx, double vy) {
        return QPointF(frame.left() + x.fraction(vx) * frame.width(),
                       frame.bottom() - y.fraction(vy) * frame.height());
    };
    p.setClipRect(frame);
    p.setPen(QPen(QColor(0, 90, 200), 2));
    p.drawLine(to_pixel(x.low, lineLeft), to_pixel(x.high, lineRight));
    p.setPen(Qt::black);
    p.setBrush(QColor(200, 40, 40));
    for (const RatePoint& point : points)
        p.drawEllipse(to_pixel(inverse(point.temperature), log_rate_over_t(point)), 4, 4);
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    draw_axes(p, frame, x, y);
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace tessaly
