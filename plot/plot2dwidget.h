// Plot2DWidget: the spectrum plot. Shows the DataStore it is given (never
// owned) with a horizontal axis running right to left, scaled and shifted by
// mouse drags, reset by a double click; a click on the unit text asks the
// window to switch units. Shift+left-drag zooms to a box, Ctrl+left-drag
// picks a range of the abscissa (regionPicked, e.g. for a fit),
// Ctrl+Shift+left-drag on a marker moves it (markerDragged), the wheel
// zooms x about the pointer (with Ctrl, y). All painting goes through draw(), which hands the
// view and the store to drawPlot (plot/plotpainter.h), for screen, printer and
// test images alike. The data-to-pixel arithmetic lives in PlotView; this
// class feeds it pixels and the store's limits.
#ifndef TESSALY_PLOT_PLOT2DWIDGET_H
#define TESSALY_PLOT_PLOT2DWIDGET_H

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>

#include "plot/curvesummary.h"
#include "plot/plotpainter.h"
#include "plot/plotview.h"

class DataStore;
class QPainter;

class Plot2DWidget : public QWidget {
    Q_OBJECT

  public:
    explicit Plot2DWidget(QWidget* parent = nullptr);

    // Fits the view to the data: the whole abscissa, 20 % free below, 10 % above.
    // The intensities take in what the traces draw there too (none: as the
    // store's alone). Does nothing while the store has no points.
    virtual void resetView();
    // Attaches a store (not owned) and fits the view when it has points. A null
    // store is reported on stderr and leaves the widget detached.
    virtual void setData(DataStore* s);
    // Paints the whole plot with p in the widget's pixel geometry; nothing
    // without points.
    virtual void draw(QPainter* p);
    // Recomputes dataXMin/Max from the ends of xvector (widened to the
    // traces' abscissa when they are included) and dataYMin/Max from yvector.
    virtual void findLimits();
    // Widget coordinates of the data point (x, y).
    virtual void toScreen(double x, double y, QPointF& out);

    // Sets the visible range for the present widget size; equal y limits are
    // widened by 5 each way.
    void setRange(double xMin, double xMax, double yMin, double yMax);
    // Lines to pick out on the plot, at these shifts in ppm (none: an empty list).
    void setHighlightedLines(const QList<double>& ppm);
    // Ranges shaded under the curve, in ppm (each low, high; none: empty).
    void setShadedRegions(const QList<QPair<double, double>>& ppm);
    const QList<QPair<double, double>>& shadedRegions() const { return shadedPpm_; }
    const QList<double>& highlightedLines() const { return highlightedPpm_; }
    // What draw shows besides the curve: units, markers, note, highlights, traces.
    PlotDecorations decorations() const;
    // Curves drawn under the store's, such as a measured spectrum (none: empty).
    void setTraces(std::vector<PlotTrace> traces);
    const std::vector<PlotTrace>& traces() const { return traces_; }
    // Whether the data's x range, which resetView shows and drags and zooms
    // keep to, takes in the traces' abscissa: a measured spectrum wider than
    // the simulated window is then seen in full, the curve where it exists.
    // Off at first; changing it leaves the view as it is.
    void setDataRangeIncludesTraces(bool on);
    bool dataRangeIncludesTraces() const { return dataRangeIncludesTraces_; }
    // Fits the intensities to what is drawn over the visible x range, as
    // resetView fits them, keeping x.
    void fitIntensities();
    // Multiplies the visible x limits by factor (PlotView::scaleX) for the
    // present widget size: the same region after the axis changed scale.
    void scaleViewX(double factor);
    // Shows x from `from` to `to` (either order; clamped to the data) with the
    // intensities there fitted as resetView fits them; an empty range is refused.
    // Returns whether the view changed.
    bool showXRange(double from, double to);

    QString xUnits;
    double viewXMin() const { return view_.xMin(); }
    double viewXMax() const { return view_.xMax(); }
    double viewYMin() const { return view_.yMin(); }
    double viewYMax() const { return view_.yMax(); }
    double dataXMin() const { return dataXMin_; }
    double dataXMax() const { return dataXMax_; }
    double dataYMin() const { return dataYMin_; }
    double dataYMax() const { return dataYMax_; }
    double xSpan() const { return view_.xSpan(); }
    double xPerPixel() const { return view_.xPerPixel(); }
    double yPerPixel() const { return view_.yPerPixel(); }
    const PlotView& view() const { return view_; }
    // The box a Shift+left-drag is drawing, in pixels (null when none).
    QRect zoomBox() const;
    // Where the unit text was last painted: the click target for changing units.
    QRect unitRect() const { return unitRect_; }
    DataStore* store() const { return store_; }

  signals:
    void showHelp(const QString& text);
    void changeUnits(int units);
    // The pointer is over the plot at abscissa x (present units), with or
    // without a button held; cursorLeft when it has left the plot.
    void cursorMoved(double x);
    void cursorLeft();
    // A Ctrl+left-drag picked the abscissa from lowPpm to highPpm.
    void regionPicked(double lowPpm, double highPpm);
    // A Ctrl+Shift+left-drag holds marker `index` (row of the store's
    // parameters) at `ppm`; markerReleased when the button is let go.
    void markerDragged(int index, double ppm);
    void markerReleased(int index);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    bool hasPoints() const;
    // decorations() without the traces, which draw() takes from traces_ itself.
    PlotDecorations decorationsBesideTraces() const;
    // Shows x from `from` to `to` with the intensities fitted to [low, high]
    // and to what the traces draw there.
    void fitView(double from, double to, double low, double high);

    void requestOtherUnits();
    void startDrag(const QPoint& pos, Qt::MouseButton b);
    void dragTo(const QPoint& pos);
    void zoomToDraggedBox();
    // The narrowest x span a zoom may reach: PlotView::kMinSpanPoints point spacings.
    double minXSpan() const;

    PlotView view_;
    DataStore* store_ = nullptr;
    bool released_ = true;  // no mouse button is held
    int anchorX_ = 0;       // press that started the drag
    int anchorY_ = 0;
    // An empty, inverted range until findLimits sees data.
    double dataXMax_ = -1e36;
    double dataXMin_ = 1e36;
    double dataYMax_ = -1e36;
    double dataYMin_ = 1e36;
    int lastX_ = 0;  // last press or move
    int lastY_ = 0;
    QRect unitRect_;       // null: contains no point until the axis is painted
    int button_ = 0;       // button of the last press
    bool boxing_ = false;  // a Shift+left-drag is drawing a zoom box from the anchor
    bool picking_ = false;  // a Ctrl+left-drag is picking a range from the anchor
    int pickEnd_ = 0;       // its other end, in pixels
    int draggedMarker_ = -1;  // the marker a Ctrl+Shift+left-drag holds, or none
    // The marker within reach of pixel column x, or -1.
    int markerAt(int x) const;
    // The abscissa at pixel column x, in ppm.
    double ppmAt(int x) const;
    QList<QPair<double, double>> shadedPpm_;
    // The picked range so far in ppm, low first.
    QPair<double, double> pickedPpm() const;
    QPoint boxEnd_;
    CurveSummary summary_;  // of the store's yvector, for long pixel columns
    QList<double> highlightedPpm_;
    std::vector<PlotTrace> traces_;
    bool dataRangeIncludesTraces_ = false;
};

#endif
