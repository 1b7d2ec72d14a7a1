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
#include "plot/tracesummary.h"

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
void drawPolyline(QPainter* p, const PlotView& view, const CurvePoints& points, IndexRange range, QPen pen) {
    const QPointF scale = deviceScale(p);
    PlotView fine = view;
    fine.setSize(qRound(view.width() * scale.x()), qRound(view.height() * scale.y()));
    if (fine.width() <= 0 || fine.height() <= 0) return;
    p->save();
    p->scale(double(view.width()) / fine.width(), double(view.height()) / fine.height());
    pen.setWidthF(pen.widthF() * (scale.x() + scale.y()) / 2.0);
    p->setPen(pen);
    p->setRenderHint(QPainter::Antialiasing, true);
    drawSegments(p, buildCurve(points, range.first, range.last, fine));
    p->restore();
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

// What of a trace's summary a caller reads: its own points, the curve at
// them too, or also the residual's hulls.
enum class Needs { Trace, Curve, Hull };

// The trace's summary, brought up to date with the store: the curve at its
// points where the trace is matched or has a residual, the residual's hulls
// where that is drawn, and what the caller needs besides.
const TraceSummary& summaryOf(const PlotTrace& trace, const DataStore& store, Needs needs) {
    const bool withHull = needs == Needs::Hull && trace.withResidual;
    const bool withCurve = needs != Needs::Trace || trace.matchCurveInView || trace.withResidual;
    TraceSummary& summary = trace.cache.summary();
    if (!summary.describes(trace, store, withCurve, withHull)) summary.rebuild(trace, store, withCurve, withHull);
    return summary;
}

std::pair<double, double> viewX(const PlotView& view) {
    return {std::min(view.xMin(), view.xMax()), std::max(view.xMin(), view.xMax())};
}

// The factor that brings the trace onto the store's curve over the view:
// 1/a for the least-squares a of a·curve ≈ trace, the rule by which
// tessaly-sim scales its simulation to a measurement, so that both draw the
// same picture. The curve is interpolated linearly at the trace's points.
double factorInView(const PlotTrace& trace, const TraceSummary& summary, const PlotView& view) {
    if (!trace.matchCurveInView) return 1.0;
    const auto [low, high] = viewX(view);
    return summary.factor(low, high);
}

// The trace as drawn: factor·t + offset.
class TracePoints final : public CurvePoints {
  public:
    TracePoints(const TraceSummary& s, double factor, double offset) : s_(s), factor_(factor), offset_(offset) {}
    double x(int k) const override { return s_.x(k); }
    double y(int k) const override { return factor_ * s_.y(k) + offset_; }
    void extremes(int from, int to, int& lowest, int& highest) const override {
        s_.traceExtremes(from, to, lowest, highest);
    }

  private:
    const TraceSummary& s_;
    double factor_, offset_;
};

// The residual as drawn: factor·(t − c / factor) − drop.
class ResidualPoints final : public CurvePoints {
  public:
    ResidualPoints(const TraceSummary& s, double factor, double drop) : s_(s), factor_(factor), drop_(drop) {}
    double x(int k) const override { return s_.x(k); }
    double y(int k) const override { return factor_ * (s_.y(k) - s_.curveAt(k) / factor_) - drop_; }
    void extremes(int from, int to, int& lowest, int& highest) const override {
        s_.residualExtremes(from, to, factor_, lowest, highest);
    }

  private:
    const TraceSummary& s_;
    double factor_, drop_;
};

// The points of `range` in view, with two more on each side so the line runs
// past both edges.
IndexRange padded(IndexRange inView, IndexRange range) {
    return {std::max(range.first, std::min(inView.first, range.last) - 2),
            std::min(range.last, std::max(inView.last, range.first) + 2)};
}

IndexRange intersected(IndexRange a, IndexRange b) {
    const int first = std::max(a.first, b.first);
    return {first, std::max(first, std::min(a.last, b.last))};
}

void drawTrace(QPainter* p, const PlotView& view, const DataStore& store, const PlotTrace& trace,
               double tallest) {
    const TraceSummary& summary = summaryOf(trace, store, Needs::Hull);
    if (summary.size() < 2) return;
    const double factor = factorInView(trace, summary, view);
    const auto [low, high] = viewX(view);
    const IndexRange inView = summary.within(low, high);
    const IndexRange all{0, summary.size()};
    const IndexRange range = padded(inView, all);
    if (range.last - range.first >= 2)
        drawPolyline(p, view, TracePoints(summary, factor, trace.lift * tallest), range,
                     QPen(trace.colour, trace.width));
    if (!trace.withResidual) return;
    const IndexRange curve = summary.curveRange();
    const IndexRange residual = padded(intersected(inView, curve), curve);
    if (residual.last - residual.first >= 2)
        drawPolyline(p, view, ResidualPoints(summary, factor, kResidualDrop * tallest), residual,
                     QPen(kResidualColour, kResidualWidth));
}

void drawCurve(QPainter* p, const PlotView& view, const DataStore& store, CurveSummary* summary) {
    const quorvex::List<double>& x = store.xvector;
    const quorvex::List<double>& y = store.yvector;
    const IndexRange range = curveRange(x, y, view);
    if (summary && !summary->describes(y, store.revision)) summary->rebuild(y, store.revision);
    drawPolyline(p, view, ListPoints(x, y, summary), range, QPen(Qt::blue, 2));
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

TraceCache::TraceCache() = default;
TraceCache::TraceCache(const TraceCache&) {}
TraceCache::TraceCache(TraceCache&&) noexcept = default;
TraceCache& TraceCache::operator=(const TraceCache& other) {
    if (this != &other) summary_.reset();
    return *this;
}
TraceCache& TraceCache::operator=(TraceCache&&) noexcept = default;
TraceCache::~TraceCache() = default;

TraceSummary& TraceCache::summary() const {
    if (!summary_) summary_ = std::make_unique<TraceSummary>();
    return *summary_;
}

double traceFactor(const PlotTrace& trace, const DataStore& store, const PlotView& view) {
    if (!trace.matchCurveInView) return 1.0;
    return factorInView(trace, summaryOf(trace, store, Needs::Trace), view);
}

PlotTrace residualTrace(const PlotTrace& trace, const DataStore& store, const PlotView& view) {
    PlotTrace residual;
    residual.colour = kResidualColour;
    residual.width = kResidualWidth;
    const TraceSummary& summary = summaryOf(trace, store, Needs::Curve);
    const double factor = factorInView(trace, summary, view);
    const IndexRange curve = summary.curveRange();
    for (int k = curve.first; k < curve.last; ++k) {
        residual.ppm.push_back(trace.ppm[static_cast<std::size_t>(k)]);
        residual.y.push_back(summary.y(k) - summary.curveAt(k) / factor);
    }
    return residual;
}

std::optional<std::pair<double, double>> tracesXRange(const std::vector<PlotTrace>& traces,
                                                      const DataStore& store) {
    const double unit = store.units == 1 ? store.frequency : 1.0;
    std::optional<std::pair<double, double>> range;
    for (const PlotTrace& trace : traces) {
        const std::size_t n = std::min(trace.ppm.size(), trace.y.size());
        if (n < 2) continue;
        const auto [lowest, highest] = std::minmax_element(trace.ppm.begin(), trace.ppm.begin() + std::ptrdiff_t(n));
        const double low = *lowest * unit, high = *highest * unit;
        range = range ? std::make_pair(std::min(range->first, low), std::max(range->second, high))
                      : std::make_pair(low, high);
    }
    return range;
}

std::optional<std::pair<double, double>> tracesYRange(const std::vector<PlotTrace>& traces,
                                                      const DataStore& store, const PlotView& view) {
    const auto [from, to] = viewX(view);
    const double tallest = largestIntensity(store);
    std::optional<std::pair<double, double>> range;
    auto widen = [&range](double low, double high) {
        range = range ? std::make_pair(std::min(range->first, low), std::max(range->second, high))
                      : std::make_pair(low, high);
    };
    for (const PlotTrace& trace : traces) {
        const TraceSummary& summary = summaryOf(trace, store, Needs::Hull);
        const double factor = factorInView(trace, summary, view);
        const IndexRange inView = summary.within(from, to);
        int lowest = 0, highest = 0;
        if (inView.last > inView.first) {
            const TracePoints drawn(summary, factor, trace.lift * tallest);
            drawn.extremes(inView.first, inView.last, lowest, highest);
            widen(drawn.y(lowest), drawn.y(highest));
        }
        const IndexRange residual = intersected(inView, summary.curveRange());
        if (trace.withResidual && residual.last > residual.first) {
            const ResidualPoints drawn(summary, factor, kResidualDrop * tallest);
            drawn.extremes(residual.first, residual.last, lowest, highest);
            widen(drawn.y(lowest), drawn.y(highest));
        }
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
    return drawPlot(p, view, store, decorations, decorations.traces, metrics, summary);
}

QRect drawPlot(QPainter* p, const PlotView& view, const DataStore& store, const PlotDecorations& decorations,
               const std::vector<PlotTrace>& traces, const QFontMetrics& metrics, CurveSummary* summary) {
    if (store.yvector.empty()) return {};
    drawShading(p, view, store, decorations.shadedPpm);
    const QRect unitRect = drawAxis(p, view, decorations.xUnits, metrics);
    const double tallest = traces.empty() ? 0.0 : largestIntensity(store);
    for (const PlotTrace& trace : traces) drawTrace(p, view, store, trace, tallest);
    drawCurve(p, view, store, summary);
    drawMarkers(p, view, store, decorations.markers, metrics);
    drawHighlights(p, view, store, decorations.highlightedPpm);
    if (!decorations.note.isEmpty()) {
        p->setPen(QPen(Qt::red));
        p->drawText(QPoint(3, metrics.height()), decorations.note);
    }
    return unitRect;
}
