#include "plot/plot2dwidget.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <iostream>
#include <utility>

#include "plot/datastore.h"
#include "plot/plotpainter.h"

Plot2DWidget::Plot2DWidget(QWidget* parent) : QWidget(parent), xUnits(QStringLiteral("ppm")) {
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::white));
    setPalette(pal);
    setAutoFillBackground(true);
}

bool Plot2DWidget::hasPoints() const {
    return store_ && !store_->yvector.empty();
}

void Plot2DWidget::setRange(double xMin, double xMax, double yMin, double yMax) {
    view_.setSize(width(), height());
    view_.setRange(xMin, xMax, yMin, yMax);
}

void Plot2DWidget::scaleViewX(double factor) {
    view_.setSize(width(), height());
    view_.scaleX(factor);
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
}

void Plot2DWidget::resetView() {
    if (!hasPoints()) return;
    findLimits();
    view_.setSize(width(), height());
    view_.fitTo(dataXMin_, dataXMax_, dataYMin_, dataYMax_);
    update();
}

void Plot2DWidget::setData(DataStore* s) {
    store_ = s;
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
}

void Plot2DWidget::draw(QPainter* p) {
    if (!hasPoints()) return;
    unitRect_ = drawPlot(p, view_, *store_, decorations(), fontMetrics(), &summary_);
}

PlotDecorations Plot2DWidget::decorations() const {
    if (!store_) return {};
    PlotDecorations decorations = spinDecorations(*store_, xUnits);
    decorations.highlightedPpm = highlightedPpm_;
    decorations.traces = traces_;
    return decorations;
}

void Plot2DWidget::setTraces(std::vector<PlotTrace> traces) {
    traces_ = std::move(traces);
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
}

void Plot2DWidget::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (unitRect_.contains(pos))
        requestOtherUnits();
    else
        startDrag(pos, e->button());
}

void Plot2DWidget::mouseReleaseEvent(QMouseEvent*) {
    released_ = true;
}

void Plot2DWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!unitRect_.contains(e->position().toPoint())) resetView();
}

void Plot2DWidget::mouseMoveEvent(QMouseEvent* e) {
    dragTo(e->position().toPoint());
}

void Plot2DWidget::requestOtherUnits() {
    // Without a store there are no units to switch from; ppm is the default.
    const int units = store_ ? store_->units : 0;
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

void Plot2DWidget::dragTo(const QPoint& pos) {
    // No drag after a press on the unit text, and none over an empty plot,
    // which has no data limits to hold the view to.
    if (released_ || !hasPoints()) return;
    view_.setSize(width(), height());
    const double m = (lastX_ - pos.x()) * view_.xPerPixel();
    const double v = (lastY_ - pos.y()) * view_.yPerPixel();
    const unsigned points = store_->xvector.size();
    const double minSpan =
        points > 1 ? PlotView::kMinSpanPoints * (dataXMax_ - dataXMin_) / (points - 1) : 0.0;
    if (button_ == Qt::LeftButton)
        view_.scale(m, v, static_cast<double>(anchorX_) / width(), dataXMax_ - dataXMin_, minSpan);
    else if (button_ == Qt::RightButton)
        view_.shift(m);
    view_.keepHalfOver(dataXMin_, dataXMax_);
    lastX_ = pos.x();
    lastY_ = pos.y();
    update();
}
