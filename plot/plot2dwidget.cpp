/*
 * Shows the spectrum and turns mouse input into changes of one view, or into signals for the
 * owner. A press decides what the drag is: moving a marker, boxing an area, picking a region, or
 * zooming and shifting; moves then feed dragTo until a release ends it. Data limits are cached by
 * findLimits, and the wheel and drag code reads them without refreshing, so they must be renewed
 * when the store or the traces change. The view is given the widget's current size before pixels
 * are converted for a gesture.
 */
#include "plot/plot2dwidget.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "plot/datastore.h"
#include "plot/plotpainter.h"

Plot2DWidget::Plot2DWidget(QWidget* parent) : QWidget(parent), xUnits(QStringLiteral("ppm")) {
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(pal);
    setAutoFillBackground(true);
    // Moves without a button feed the readout only; a drag still needs a press.
    setMouseTracking(true);
}

bool Plot2DWidget::hasPoints() const {
    return store_ && !store_->yvector.empty();
}

// Changes the view without asking for a repaint, as does scaleViewX; resizeEvent calls update()
// itself.
void Plot2DWidget::setRange(double xMin, double xMax, double yMin, double yMax) {
    view_.setSize(width(), height());
    view_.setRange(xMin, xMax, yMin, yMax);
}

void Plot2DWidget::scaleViewX(double factor) {
    view_.setSize(width(), height());
    view_.scaleX(factor);
}

bool Plot2DWidget::showXRange(double from, double to) {
    if (!hasPoints()) return false;
    findLimits();
    from = std::clamp(from, dataXMin_, dataXMax_);
    to = std::clamp(to, dataXMin_, dataXMax_);
    // A request wholly outside the data collapses in the clamps: with data from 0 to 10, asking
    // for 12 to 15 gives 10 and 10, and the view is left alone. NaN passes through std::clamp
    // unchanged, so it is tested for here.
    if (from == to || std::isnan(from) || std::isnan(to)) return false;
    const auto [low, high] = yRangeOver(from, to, store_->xvector, store_->yvector, dataYMin_, dataYMax_);
    fitView(std::min(from, to), std::max(from, to), low, high);
    update();
    return true;
}

void Plot2DWidget::fitIntensities() {
    if (!hasPoints()) return;
    findLimits();
    const double from = view_.xMin(), to = view_.xMax();
    const auto [low, high] = yRangeOver(from, to, store_->xvector, store_->yvector, dataYMin_, dataYMax_);
    fitView(from, to, low, high);
    update();
}

// The traces' height is measured in a given view, so the view is first fitted to the simulated
// range alone. Only if a trace sticks out of that range is it fitted again, to the union of both.
void Plot2DWidget::fitView(double from, double to, double low, double high) {
    view_.setSize(width(), height());
    view_.fitTo(from, to, low, high);
    const std::optional<std::pair<double, double>> traced = tracesYRange(traces_, *store_, view_);
    if (traced && (traced->first < low || traced->second > high))
        view_.fitTo(from, to, std::min(low, traced->first), std::max(high, traced->second));
}

// Renews the limits only; the visible range stays until something such as resetView fits it again.
void Plot2DWidget::setDataRangeIncludesTraces(bool on) {
    dataRangeIncludesTraces_ = on;
    findLimits();
}

void Plot2DWidget::toScreen(double x, double y, QPointF& out) {
    out = view_.transform(x, y);
}

void Plot2DWidget::findLimits() {
    dataXMin_ = dataYMin_ = 9e36;
    dataXMax_ = dataYMax_ = -9e36;
    if (!store_) return;
    const DataLimits limits = dataLimits(*store_);
    dataXMin_ = limits.xMin;
    dataXMax_ = limits.xMax;
    dataYMin_ = limits.yMin;
    dataYMax_ = limits.yMax;
    // Traces widen only the x limits here; their heights are dealt with in fitView.
    if (!dataRangeIncludesTraces_ || store_->yvector.empty()) return;
    if (const auto traced = tracesXRange(traces_, *store_)) {
        dataXMin_ = std::min(dataXMin_, traced->first);
        dataXMax_ = std::max(dataXMax_, traced->second);
    }
}

void Plot2DWidget::resetView() {
    if (!hasPoints()) return;
    findLimits();
    fitView(dataXMin_, dataXMax_, dataYMin_, dataYMax_);
    update();
}

void Plot2DWidget::setData(DataStore* s) {
    store_ = s;
    // Needed because the summary recognises its data by address, size and revision, which a new
    // store could happen to match.
    summary_.clear();
    if (!s) std::cerr << "Vir_eziviro:data is empty\n";
    if (hasPoints())
        resetView();
    else
        update();
}

void Plot2DWidget::resizeEvent(QResizeEvent*) {
    setRange(view_.xMin(), view_.xMax(), view_.yMin(), view_.yMax());
    update();
}

// ---- painting

void Plot2DWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(&p);
    // The box belongs to the screen only, not to printed or exported pictures.
    if (boxing_) {
        p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(zoomBox());
    }
}

QRect Plot2DWidget::zoomBox() const {
    if (!boxing_) return QRect();
    // From corner pixel to corner pixel; QRect::normalized would move inverted edges by one.
    return QRect(QPoint(std::min(anchorX_, boxEnd_.x()), std::min(anchorY_, boxEnd_.y())),
                 QPoint(std::max(anchorX_, boxEnd_.x()), std::max(anchorY_, boxEnd_.y())));
}

void Plot2DWidget::draw(QPainter* p) {
    if (!hasPoints()) return;
    // The traces are drawn where they are kept: their summaries stay with them.
    unitRect_ = drawPlot(p, view_, *store_, decorationsBesideTraces(), traces_, fontMetrics(), &summary_);
}

PlotDecorations Plot2DWidget::decorationsBesideTraces() const {
    if (!store_) return {};
    PlotDecorations decorations = spinDecorations(*store_, xUnits);
    decorations.highlightedPpm = highlightedPpm_;
    decorations.shadedPpm = shadedPpm_;
    if (picking_) decorations.shadedPpm.append(pickedPpm());
    return decorations;
}

// Copies the traces into the result, which draw avoids by passing the kept ones separately.
PlotDecorations Plot2DWidget::decorations() const {
    PlotDecorations decorations = decorationsBesideTraces();
    if (store_) decorations.traces = traces_;
    return decorations;
}

void Plot2DWidget::setTraces(std::vector<PlotTrace> traces) {
    traces_ = std::move(traces);
    findLimits();
    update();
}

void Plot2DWidget::setHighlightedLines(const QList<double>& ppm) {
    highlightedPpm_ = ppm;
    update();
}

// ---- interaction

void Plot2DWidget::enterEvent(QEnterEvent*) {
    if (hasPoints())
        emit showHelp(
            tr("Click & drag: left button - scale, right button - shift. Double click to reset. Click on "
               "axis label to change units"));
    else
        emit showHelp(tr("Click 'Simulate' button to start simulation"));
}

void Plot2DWidget::leaveEvent(QEvent*) {
    emit showHelp(QString());
    emit cursorLeft();
}

void Plot2DWidget::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // Returns before startDrag, so released_ stays true and the moves that follow do not drag.
    if (unitRect_.contains(pos)) {
        requestOtherUnits();
        return;
    }
    const bool both = (e->modifiers() & Qt::ShiftModifier) && (e->modifiers() & Qt::ControlModifier);
    if (released_ && e->button() == Qt::LeftButton && both && hasPoints()) {
        draggedMarker_ = markerAt(pos.x());
        // With no marker in reach the press falls through: Shift and Ctrl together are no box, but
        // Ctrl still makes them a region pick.
        if (draggedMarker_ >= 0) {
            startDrag(pos, e->button());
            return;
        }
    }
    // Both choices must be made before startDrag clears released_. A second button pressed during
    // a drag finds it already false, so a box or pick under way is dropped.
    const bool startsBox =
        released_ && e->button() == Qt::LeftButton && (e->modifiers() & Qt::ShiftModifier) && !both;
    const bool startsPick = released_ && e->button() == Qt::LeftButton && !startsBox &&
                            (e->modifiers() & Qt::ControlModifier);
    startDrag(pos, e->button());
    boxing_ = startsBox && hasPoints();
    boxEnd_ = pos;
    picking_ = startsPick && hasPoints();
    pickEnd_ = pos.x();
}

void Plot2DWidget::mouseReleaseEvent(QMouseEvent*) {
    released_ = true;
    if (draggedMarker_ >= 0) {
        const int index = draggedMarker_;
        // Cleared before the signal, so a slot that calls back into the widget finds the marker
        // drag finished.
        draggedMarker_ = -1;
        emit markerReleased(index);
        return;
    }
    if (boxing_) zoomToDraggedBox();
    if (picking_) {
        picking_ = false;
        const QPair<double, double> range = pickedPpm();
        update();
        // A Ctrl click without movement gives a range of zero width and reports nothing.
        if (range.second > range.first) emit regionPicked(range.first, range.second);
    }
}

// Works on a copy of the view, so a const method can apply the current size. In Hz the abscissa is
// divided by the frequency: 1300 Hz at 400 MHz is 3.25 ppm.
double Plot2DWidget::ppmAt(int x) const {
    PlotView view = view_;
    view.setSize(width(), height());
    const double perPpm = store_ && store_->units == 1 && store_->frequency > 0.0 ? store_->frequency : 1.0;
    return view.invTransform(x, 0).x() / perPpm;
}

int Plot2DWidget::markerAt(int x) const {
    // Within a few pixels, as a line is grabbed; the nearest when several are.
    constexpr double kReach = 4.0;
    const QList<PlotMarker> markers = decorationsBesideTraces().markers;
    PlotView view = view_;
    view.setSize(width(), height());
    const double perPpm = store_ && store_->units == 1 && store_->frequency > 0.0 ? store_->frequency : 1.0;
    int nearest = -1;
    double best = kReach;
    for (int i = 0; i < markers.size(); ++i) {
        const double d = std::fabs(view.transform(markers[i].ppm * perPpm, 0.0).x() - x);
        // With <= a distance of exactly 4 pixels still counts, and of two equally near markers the
        // later one wins: for markers at 100 and 106, pixel 103 takes the second. The index is the
        // one sent with markerDragged and markerReleased.
        if (d <= best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

QPair<double, double> Plot2DWidget::pickedPpm() const {
    PlotView view = view_;
    view.setSize(width(), height());
    // In Hz the abscissa is ppm times the frequency.
    const double perPpm = store_ && store_->units == 1 && store_->frequency > 0.0 ? store_->frequency : 1.0;
    const double a = view.invTransform(anchorX_, 0).x() / perPpm;
    const double b = view.invTransform(pickEnd_, 0).x() / perPpm;
    // Sorted, since the drag may run either way across the plot.
    return {std::min(a, b), std::max(a, b)};
}

void Plot2DWidget::setShadedRegions(const QList<QPair<double, double>>& ppm) {
    shadedPpm_ = ppm;
    update();
}

void Plot2DWidget::wheelEvent(QWheelEvent* e) {
    if (!hasPoints()) return;
    // One notch (120) in or out by 20 %, as much for half a notch of a fine wheel.
    const double factor = std::pow(0.8, e->angleDelta().y() / 120.0);
    view_.setSize(width(), height());
    // Taken before zooming, while the pointer's pixel still maps to the value the zoom is to be
    // centred on. A delta of 120 gives factor 0.8 and -120 gives 1.25, so a notch in and a notch
    // out cancel.
    const QPointF at = view_.invTransform(e->position().x(), e->position().y());
    if (e->modifiers() & Qt::ControlModifier) {
        view_.zoomYAbout(at.y(), factor);
    } else {
        view_.zoomXAbout(at.x(), factor, dataXMax_ - dataXMin_, minXSpan());
        view_.keepHalfOver(dataXMin_, dataXMax_);
    }
    e->accept();
    update();
}

void Plot2DWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so
    // double-clicking the unit text switches units once and does not reset the view.
    if (!unitRect_.contains(e->position().toPoint())) resetView();
}

void Plot2DWidget::mouseMoveEvent(QMouseEvent* e) {
    // The drag goes first, so that the position reported below is read from the view as the drag
    // left it. It is in the store's units, not always ppm.
    dragTo(e->position().toPoint());
    if (hasPoints()) emit cursorMoved(view_.invTransform(e->position().x(), 0).x());
}

void Plot2DWidget::requestOtherUnits() {
    // Without a store there are no units to switch from; ppm is the default.
    const int units = store_ ? store_->units : 0;
    // Only asks for the change; the store's units are not touched here.
    emit changeUnits(units == 0 ? 1 : 0);
}

void Plot2DWidget::startDrag(const QPoint& pos, Qt::MouseButton b) {
    // A second button pressed during a drag keeps the first anchor.
    if (released_) {
        anchorX_ = pos.x();
        anchorY_ = pos.y();
    }
    released_ = false;
    lastX_ = pos.x();
    lastY_ = pos.y();
    button_ = b;
}

double Plot2DWidget::minXSpan() const {
    // The store's own spacing: the data range may take in wider traces.
    const unsigned points = store_ ? store_->xvector.size() : 0;
    // One point has no spacing, and points - 1 would be zero below. With 1001 points over 10 ppm
    // the spacing is 0.01 ppm, and the result is kMinSpanPoints times that.
    if (points < 2) return 0.0;
    return PlotView::kMinSpanPoints * std::fabs(store_->xvector[points - 1] - store_->xvector[0]) /
           (points - 1);
}

void Plot2DWidget::zoomToDraggedBox() {
    // Read before boxing_ is cleared, because zoomBox returns an empty rectangle once it is false.
    const QRect box = zoomBox();
    boxing_ = false;
    view_.setSize(width(), height());
    const QPointF a = view_.invTransform(box.left(), box.top());
    const QPointF b = view_.invTransform(box.right(), box.bottom());
    view_.zoomToBox(a.x(), a.y(), b.x(), b.y(), minXSpan());
    update();
}

void Plot2DWidget::dragTo(const QPoint& pos) {
    // No drag after a press on the unit text, and none over an empty plot,
    // which has no data limits to hold the view to.
    if (released_ || !hasPoints()) return;
    // Marker, pick and box drags return early and leave the view as it is; only a plain drag
    // reaches the zoom and shift below.
    if (draggedMarker_ >= 0) {
        emit markerDragged(draggedMarker_, ppmAt(pos.x()));
        return;
    }
    if (picking_) {
        pickEnd_ = pos.x();
        update();
        return;
    }
    if (boxing_) {
        boxEnd_ = pos;
        update();
        return;
    }
    view_.setSize(width(), height());
    // Steps are measured from the previous move, not from the press: going from pixel 200 to 190
    // gives 10 times xPerPixel.
    const double m = (lastX_ - pos.x()) * view_.xPerPixel();
    const double v = (lastY_ - pos.y()) * view_.yPerPixel();
    // The zoom is told where the press was as a fraction of the width, so a press at pixel 200 of
    // 800 passes 0.25 throughout the drag.
    if (button_ == Qt::LeftButton)
        view_.scale(m, v, static_cast<double>(anchorX_) / width(), dataXMax_ - dataXMin_, minXSpan());
    else if (button_ == Qt::RightButton)
        view_.shift(m);
    view_.keepHalfOver(dataXMin_, dataXMax_);
    // Must advance after each move, or distance already applied would be counted again.
    lastX_ = pos.x();
    lastY_ = pos.y();
    update();
}
