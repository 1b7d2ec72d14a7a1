// The one painting routine of the spectrum plot, for the widget, the printer,
// pictures written by tessaly-sim and test images alike: axis, curve, spin
// markers and the Δ/J note of a view onto any paint device, no widget needed.
#ifndef TESSALY_PLOT_PLOTPAINTER_H
#define TESSALY_PLOT_PLOTPAINTER_H

#include <QColor>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CurveSummary;
class DataStore;
class PlotView;
class QFontMetrics;
class QPainter;

// A dotted line at a chemical shift, with its label under it.
struct PlotMarker {
    double ppm;
    QString label;
};

class TraceSummary;

// What drawing a trace keeps between paints (plot/tracesummary.h), made on
// first use. A copied trace starts without it: its points are new storage.
class TraceCache {
  public:
    TraceCache();
    TraceCache(const TraceCache&);
    TraceCache(TraceCache&&) noexcept;
    TraceCache& operator=(const TraceCache&);
    TraceCache& operator=(TraceCache&&) noexcept;
    ~TraceCache();
    TraceSummary& summary() const;

  private:
    mutable std::unique_ptr<TraceSummary> summary_;
};

// A second curve on the same axis, such as a measured spectrum: points in
// ppm (ascending, any spacing), drawn under the store's curve. Its points
// are summarised on the first paint and known by their storage afterwards:
// give new points as a new trace, never by writing into ppm or y.
struct PlotTrace {
    std::vector<double> ppm;
    std::vector<double> y;
    QColor colour = Qt::gray;
    double width = 1.0;
    // Scaled at every paint to the store's curve by least squares over the
    // view (the window's overlay, by tessaly-sim's rule), or drawn as it is.
    bool matchCurveInView = false;
    // Drawn this many times the curve's largest |intensity| higher (negative:
    // lower), so that it and the curve can be told apart.
    double lift = 0.0;
    // Also draws residualTrace below the curve, its zero a fifth of the
    // curve's largest |intensity| under the baseline, as tessaly-sim does.
    bool withResidual = false;
    TraceCache cache{};
};

// The factor by which drawPlot multiplies trace's intensities in view: 1
// unless the trace is matched to the store's curve.
double traceFactor(const PlotTrace& trace, const DataStore& store, const PlotView& view);

// What is left of trace once the store's curve, scaled to it by the least
// squares of traceFactor, is taken away: y − curve / traceFactor, in the
// trace's own units, at those of its points where the curve has points to
// compare with (none beyond the simulated window). Drawn green, thin.
PlotTrace residualTrace(const PlotTrace& trace, const DataStore& store, const PlotView& view);

// The abscissa the traces cover, in the store's present units (x ascending);
// none without a trace of two points.
std::optional<std::pair<double, double>> tracesXRange(const std::vector<PlotTrace>& traces,
                                                      const DataStore& store);
// The lowest and highest intensity drawPlot draws the traces at (matched,
// lifted, their residuals lowered) over the view's x range; none when no
// point lies there.
std::optional<std::pair<double, double>> tracesYRange(const std::vector<PlotTrace>& traces,
                                                      const DataStore& store, const PlotView& view);

// What the plot shows besides the curve.
struct PlotDecorations {
    QString xUnits;                 // the unit text at the right end of the axis
    QList<PlotMarker> markers;      // in ppm; drawn at ppm·frequency on an axis in Hz
    QString note;                   // top left, e.g. the Δ/J of a two-spin system
    QList<double> highlightedPpm;   // lines picked out by the user, solid across the plot
    std::vector<PlotTrace> traces;  // drawn under the curve, first the lowest
    // Ranges in ppm (either order) shaded across the plot under everything, as a fit's regions.
    QList<QPair<double, double>> shadedPpm;
};

// A label under the markers, centred on x (pixels).
struct MarkerLabel {
    double x;
    QString text;
};

// The labels of markers at pixel positions px in an area areaWidth pixels
// wide (names[i] belongs to px[i]; empty names and markers outside the area
// take no room). Markers whose labels would run into each other share one
// label, their names joined in the given order ("a1, a2, a3") and centred
// among them, so that equivalent and near spins never print glyphs on
// glyphs. A label that would cross an edge is moved inward until it is
// whole. The result runs left to right and no two labels overlap.
QList<MarkerLabel> markerLabels(const QList<double>& px, const QStringList& names,
                                const QFontMetrics& metrics, double areaWidth);

// The widget's decorations of the store: one marker per spin of its
// parameter matrix (column 0, the shift), labelled by its labels as far as
// they go, and the ratio text of the parameters.
PlotDecorations spinDecorations(const DataStore& store, const QString& xUnits);

// Paints the store's spectrum as seen through view onto p, laid out for the
// view's pixel size; nothing when the store has no points. Texts are measured
// with metrics (the font the widget would have) besides the painter's own.
// A summary (rebuilt here when it does not describe the store's intensities)
// speeds up long pixel columns. Returns where the unit text lies.
QRect drawPlot(QPainter* p, const PlotView& view, const DataStore& store, const PlotDecorations& decorations,
               const QFontMetrics& metrics, CurveSummary* summary = nullptr);
// The same with the traces given apart (the decorations' own are not drawn),
// so that a widget draws the traces it keeps, and their summaries, as they are.
QRect drawPlot(QPainter* p, const PlotView& view, const DataStore& store, const PlotDecorations& decorations,
               const std::vector<PlotTrace>& traces, const QFontMetrics& metrics, CurveSummary* summary);

#endif
