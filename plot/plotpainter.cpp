#include "plot/plotpainter.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "plot/axislayout.h"
#include "plot/curvesummary.h"
#include "plot/datastore.h"
#include "plot/plotcurve.h"
#include "plot/plotview.h"
#include "plot/ratiotext.h"

namespace {

QRect drawAxis(QPainter* p, const PlotView& view, const QString& units, const QFontMetrics& metrics) {
    const AxisLayout axis = layoutAxis(view, units, p->fontMetrics(), metrics);
    const double y = axis.axisY;
    p->setPen(QPen(Qt::black));
    p->drawLine(QLineF(0, y, view.width(), y));
    p->drawText(axis.unitBaseline, units);
    for (double px : axis.majorX) p->drawLine(QLineF(px, y, px, y + 5));
    for (double px : axis.minorX) p->drawLine(QLineF(px, y, px, y + 2));
    for (const AxisLabel& label : axis.labels) p->drawText(label.baseline, label.text);
    return axis.unitRect;
}

void drawSegments(QPainter* p, const QList<QPoint>& points) {
    QList<QLine> lines;
    lines.reserve(std::max<qsizetype>(points.size() - 1, 0));
    for (qsizetype i = 1; i < points.size(); ++i) lines.append(QLine(points[i - 1], points[i]));
    if (!lines.isEmpty()) p->drawLines(lines);
}

// Device pixels per unit of the painter's coordinates, along x and along y:
// the device pixel ratio of a high-density screen or image, or the scale an
// exported picture is drawn with.
QPointF deviceScale(const QPainter* p) {
    const QTransform t = p->deviceTransform();
    return {std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22())};
}

// The points [first, last) of (x, y) as one line in pen. buildCurve reduces
// them to whole pixels of the view it is given, so it is given one of the
// device's own pixels: a view of logical pixels would draw steps of two on a
// screen of device pixel ratio 2.
void drawPolyline(QPainter* p, const PlotView& view, const quorvex::BaseList<double>& x,
                  const quorvex::BaseList<double>& y, int first, int last, QPen pen,
                  const CurveSummary* summary = nullptr) {
    const QPointF scale = deviceScale(p);
    PlotView fine = view;
    fine.setSize(qRound(view.width() * scale.x()), qRound(view.height() * scale.y()));
    if (fine.width() <= 0 || fine.height() <= 0) return;
    p->save();
    p->scale(double(view.width()) / fine.width(), double(view.height()) / fine.height());
    pen.setWidthF(pen.widthF() * (scale.x() + scale.y()) / 2.0);
    p->setPen(pen);
    p->setRenderHint(QPainter::Antialiasing, true);
    drawSegments(p, buildCurve(x, y, first, last, fine, summary));
    p->restore();
}

// The factor that brings the trace (x, y) onto the store's curve over the
// view: 1/a for the least-squares a of a·curve ≈ trace, the rule by which
// tessaly-sim scales its simulation to a measurement, so that both draw the
// same picture. The curve is interpolated linearly at the trace's points.
double traceFactorInView(const std::vector<double>& x, const std::vector<double>& y, const DataStore& store,
                         const PlotView& view) {
    const double low = std::min(view.xMin(), view.xMax()), high = std::max(view.xMin(), view.xMax());
    const std::size_t points = std::min(store.xvector.size(), store.yvector.size());
    if (points < 2) return 1.0;
    const double* cx = store.xvector.vector();
    const double* cy = store.yvector.vector();
    double curveTrace = 0.0, curveCurve = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (!(x[k] >= low && x[k] <= high)) continue;
        const std::optional<double> at = interpolateAt(cx, cy, points, x[k]);
        if (!at) continue;
        const double curve = *at;
        curveTrace += curve * y[k];
        curveCurve += curve * curve;
    }
    return curveTrace > 0.0 && curveCurve > 0.0 ? curveCurve / curveTrace : 1.0;
}

// The trace's abscissa in the store's present units.
std::vector<double> traceAbscissa(const PlotTrace& trace, const DataStore& store) {
    const std::size_t n = std::min(trace.ppm.size(), trace.y.size());
    const double unit = store.units == 1 ? store.frequency : 1.0;
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k) x[k] = trace.ppm[k] * unit;
    return x;
}

// A residual's zero lies this share of the curve's largest |intensity|
// under the baseline: tessaly-sim's fifth, so both draw the same picture.
constexpr double kResidualDrop = 0.2;
const QColor kResidualColour(0, 110, 0);
constexpr double kResidualWidth = 0.8;

double largestIntensity(const DataStore& store) {
    double largest = 0.0;
    for (double v : store.yvector) largest = std::max(largest, std::fabs(v));
    return largest;
}

// A trace where drawPlot draws it: abscissa in the store's units, intensity
// in the curve's, matched, lifted, and its residual's lowered.
struct DrawnTrace {
    std::vector<double> x, y, residualX, residualY;
};

DrawnTrace drawnTrace(const PlotTrace& trace, const DataStore& store, const PlotView& view, double tallest) {
    DrawnTrace drawn;
    drawn.x = traceAbscissa(trace, store);
    drawn.y.assign(trace.y.begin(), trace.y.begin() + static_cast<std::ptrdiff_t>(drawn.x.size()));
    const double factor = trace.matchCurveInView ? traceFactorInView(drawn.x, drawn.y, store, view) : 1.0;
    for (double& v : drawn.y) v = factor * v + trace.lift * tallest;
    if (trace.withResidual) {
        const PlotTrace residual = residualTrace(trace, store, view);
        drawn.residualX = traceAbscissa(residual, store);
        for (double v : residual.y) drawn.residualY.push_back(factor * v - kResidualDrop * tallest);
    }
    return drawn;
}

void drawLine(QPainter* p, const PlotView& view, std::vector<double>& x, std::vector<double>& y,
              const QPen& pen) {
    if (x.size() < 2) return;
    const int n = static_cast<int>(x.size());
    drawPolyline(p, view, quorvex::BaseList<double>(n, x.data()), quorvex::BaseList<double>(n, y.data()), 0,
                 n, pen);
}

void drawTrace(QPainter* p, const PlotView& view, const DataStore& store, const PlotTrace& trace,
               double tallest) {
    DrawnTrace drawn = drawnTrace(trace, store, view, tallest);
    drawLine(p, view, drawn.x, drawn.y, QPen(trace.colour, trace.width));
    drawLine(p, view, drawn.residualX, drawn.residualY, QPen(kResidualColour, kResidualWidth));
}

void drawCurve(QPainter* p, const PlotView& view, const DataStore& store, CurveSummary* summary) {
    const quorvex::List<double>& x = store.xvector;
    const quorvex::List<double>& y = store.yvector;
    const IndexRange range = curveRange(x, y, view);
    if (summary && !summary->describes(y, store.revision)) summary->rebuild(y, store.revision);
    drawPolyline(p, view, x, y, range.first, range.last, QPen(Qt::blue, 2), summary);
}

void drawMarkers(QPainter* p, const PlotView& view, const DataStore& store, const QList<PlotMarker>& markers,
                 const QFontMetrics& metrics) {
    if (markers.isEmpty()) return;
    p->setPen(QPen(Qt::red, 1, Qt::DotLine));
    const double scale = store.units == 1 ? store.frequency : 1.0;
    const int fontH = metrics.height();
    const int h = view.height();
    QList<double> px;
    QStringList names;
    for (const PlotMarker& marker : markers) {
        px << view.transform(scale * marker.ppm, 0.0).x();
        names << marker.label;
        p->drawLine(QLineF(px.last(), 2, px.last(), h - 2 * fontH - 9));
    }
    for (const MarkerLabel& label : markerLabels(px, names, metrics, view.width()))
        p->drawText(QPointF(label.x - metrics.horizontalAdvance(label.text) / 2.0, h - fontH - 12),
                    label.text);
}

void drawHighlights(QPainter* p, const PlotView& view, const DataStore& store, const QList<double>& ppm) {
    if (ppm.isEmpty()) return;
    p->setPen(QPen(QColor(0, 150, 0), 1));
    const double scale = store.units == 1 ? store.frequency : 1.0;
    for (double at : ppm) {
        const double px = view.transform(scale * at, 0.0).x();
        p->drawLine(QLineF(px, 0, px, view.height()));
    }
}

void drawShading(QPainter* p, const PlotView& view, const DataStore& store,
                 const QList<QPair<double, double>>& ppm) {
    const double scale = store.units == 1 ? store.frequency : 1.0;
    for (const QPair<double, double>& range : ppm) {
        const double a = view.transform(scale * range.first, 0.0).x();
        const double b = view.transform(scale * range.second, 0.0).x();
        p->fillRect(QRectF(std::min(a, b), 0.0, std::fabs(b - a), view.height()), QColor(235, 240, 250));
    }
}

}  // namespace

double traceFactor(const PlotTrace& trace, const DataStore& store, const PlotView& view) {
    if (!trace.matchCurveInView) return 1.0;
    const std::size_t n = std::min(trace.ppm.size(), trace.y.size());
    const std::vector<double> y(trace.y.begin(), trace.y.begin() + static_cast<std::ptrdiff_t>(n));
    return traceFactorInView(traceAbscissa(trace, store), y, store, view);
}

PlotTrace residualTrace(const PlotTrace& trace, const DataStore& store, const PlotView& view) {
    PlotTrace residual;
    residual.colour = kResidualColour;
    residual.width = kResidualWidth;
    const std::size_t points = std::min(store.xvector.size(), store.yvector.size());
    const double factor = traceFactor(trace, store, view);
    const std::vector<double> x = traceAbscissa(trace, store);
    for (std::size_t k = 0; k < x.size(); ++k) {
        const std::optional<double> curve =
            interpolateAt(store.xvector.vector(), store.yvector.vector(), points, x[k]);
        if (!curve) continue;
        residual.ppm.push_back(trace.ppm[k]);
        residual.y.push_back(trace.y[k] - *curve / factor);
    }
    return residual;
}

std::optional<std::pair<double, double>> tracesXRange(const std::vector<PlotTrace>& traces,
                                                      const DataStore& store) {
    std::optional<std::pair<double, double>> range;
    for (const PlotTrace& trace : traces) {
        const std::vector<double> x = traceAbscissa(trace, store);
        if (x.size() < 2) continue;
        const auto [low, high] = std::minmax_element(x.begin(), x.end());
        range = range ? std::make_pair(std::min(range->first, *low), std::max(range->second, *high))
                      : std::make_pair(*low, *high);
    }
    return range;
}

std::optional<std::pair<double, double>> tracesYRange(const std::vector<PlotTrace>& traces,
                                                      const DataStore& store, const PlotView& view) {
    const double from = std::min(view.xMin(), view.xMax()), to = std::max(view.xMin(), view.xMax());
    const double tallest = largestIntensity(store);
    std::optional<std::pair<double, double>> range;
    auto widen = [&](const std::vector<double>& x, const std::vector<double>& y) {
        for (std::size_t k = 0; k < x.size(); ++k) {
            if (!(x[k] >= from && x[k] <= to)) continue;
            range = range ? std::make_pair(std::min(range->first, y[k]), std::max(range->second, y[k]))
                          : std::make_pair(y[k], y[k]);
        }
    };
    for (const PlotTrace& trace : traces) {
        const DrawnTrace drawn = drawnTrace(trace, store, view, tallest);
        widen(drawn.x, drawn.y);
        widen(drawn.residualX, drawn.residualY);
    }
    return range;
}

QList<MarkerLabel> markerLabels(const QList<double>& px, const QStringList& names,
                                const QFontMetrics& metrics, double areaWidth) {
    // Left to right; a cluster keeps its members' order of the input. A
    // marker outside the area has no line to stand under.
    QList<int> order;
    for (int i = 0; i < px.size() && i < names.size(); ++i)
        if (!names[i].isEmpty() && px[i] >= 0.0 && px[i] <= areaWidth) order << i;
    std::stable_sort(order.begin(), order.end(), [&px](int a, int b) { return px[a] < px[b]; });

    struct Cluster {
        QList<int> members;
        double sum = 0.0;
        QString text(const QStringList& names) const {
            QList<int> sorted = members;
            std::sort(sorted.begin(), sorted.end());
            QStringList parts;
            for (int i : sorted) parts << names[i];
            return parts.join(QStringLiteral(", "));
        }
        double centre() const { return sum / members.size(); }
    };
    const double gap = metrics.horizontalAdvance(QLatin1Char(' '));
    // Centred among its markers, but moved inward as far as it takes to be
    // whole inside the area; one wider than the area starts at its left edge.
    auto left = [&](const Cluster& c) {
        const double width = metrics.horizontalAdvance(c.text(names));
        return std::max(0.0, std::min(c.centre() - width / 2.0, areaWidth - width));
    };
    auto right = [&](const Cluster& c) { return left(c) + metrics.horizontalAdvance(c.text(names)); };
    QList<Cluster> clusters;
    for (int i : order) {
        Cluster next;
        next.members << i;
        next.sum = px[i];
        // A merged label is wider and moves: it may now reach the cluster
        // before it. An edge may push a label back over its left neighbour.
        while (!clusters.isEmpty() && right(clusters.last()) + gap > left(next)) {
            next.members = clusters.last().members + next.members;
            next.sum += clusters.last().sum;
            clusters.removeLast();
        }
        clusters << next;
    }
    QList<MarkerLabel> labels;
    for (const Cluster& c : clusters) labels.append({(left(c) + right(c)) / 2.0, c.text(names)});
    return labels;
}

PlotDecorations spinDecorations(const DataStore& store, const QString& xUnits) {
    PlotDecorations decorations;
    decorations.xUnits = xUnits;
    const quorvex::Matrix<double>& parameters = store.parameters;
    if (parameters.defined()) {
        // The table keeps one label per spin; a short list leaves the rest unnamed.
        for (unsigned i = 0; i < parameters.rows(); ++i)
            decorations.markers.append(
                {parameters(i, 0), i < unsigned(store.labels.size()) ? store.labels[int(i)] : QString()});
    }
    decorations.note = ratioText(parameters, store.frequency);
    return decorations;
}

QRect drawPlot(QPainter* p, const PlotView& view, const DataStore& store, const PlotDecorations& decorations,
               const QFontMetrics& metrics, CurveSummary* summary) {
    if (store.yvector.empty()) return {};
    drawShading(p, view, store, decorations.shadedPpm);
    const QRect unitRect = drawAxis(p, view, decorations.xUnits, metrics);
    const double tallest = decorations.traces.empty() ? 0.0 : largestIntensity(store);
    for (const PlotTrace& trace : decorations.traces) drawTrace(p, view, store, trace, tallest);
    drawCurve(p, view, store, summary);
    drawMarkers(p, view, store, decorations.markers, metrics);
    drawHighlights(p, view, store, decorations.highlightedPpm);
    if (!decorations.note.isEmpty()) {
        p->setPen(QPen(Qt::red));
        p->drawText(QPoint(3, metrics.height()), decorations.note);
    }
    return unitRect;
}
