#include "plot/plot2dwidget.h"

#include <QEnterEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <iostream>

#include "plot/axislayout.h"
#include "plot/datastore.h"
#include "plot/plotcurve.h"
#include "plot/ratiotext.h"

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

void Plot2DWidget::toScreen(double x, double y, QPointF& out) {
    out = view_.transform(x, y);
}

void Plot2DWidget::findLimits() {
    dataXMin_ = dataYMin_ = 9e36;
    dataXMax_ = dataYMax_ = -9e36;
    if (!store_) return;
    // The list sizes rather than np: the two agree after a simulation, and
    // only the sizes are safe to read up to while the driver is rebuilding.
    const quorvex::List<double>& x = store_->xvector;
    if (!x.empty()) {
        const double a = x[0];
        const double b = x[x.size() - 1];
        dataXMin_ = std::min({dataXMin_, a, b});
        dataXMax_ = std::max({dataXMax_, a, b});
    }
    const quorvex::List<double>& y = store_->yvector;
    for (unsigned k = y.size(); k-- > 0;) {
        if (y[k] < dataYMin_) dataYMin_ = y[k];
        if (y[k] > dataYMax_) dataYMax_ = y[k];
    }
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
    drawAxis(p);
    drawCurve(p);
    drawMarkers(p);
    const QString ratio = ratioText(store_->parameters, store_->frequency);
    if (!ratio.isEmpty()) drawRatio(p, ratio);
}

void Plot2DWidget::drawAxis(QPainter* p) {
    const AxisLayout axis = layoutAxis(view_, xUnits, p->fontMetrics(), fontMetrics());
    unitRect_ = axis.unitRect;
    const double y = axis.axisY;
    p->setPen(QPen(Qt::black));
    p->drawLine(QLineF(0, y, width(), y));
    p->drawText(axis.unitBaseline, xUnits);
    for (double px : axis.majorX) p->drawLine(QLineF(px, y, px, y + 5));
    for (double px : axis.minorX) p->drawLine(QLineF(px, y, px, y + 2));
    for (const AxisLabel& label : axis.labels) p->drawText(label.baseline, label.text);
}

void Plot2DWidget::drawCurve(QPainter* p) {
    const quorvex::List<double>& x = store_->xvector;
    const quorvex::List<double>& y = store_->yvector;
    const IndexRange range = curveRange(x, y, view_);
    if (!summary_.describes(y, store_->revision)) summary_.rebuild(y, store_->revision);
    p->setPen(QPen(Qt::blue, 2));
    p->setRenderHint(QPainter::Antialiasing, true);
    drawSegments(p, buildCurve(x, y, range.first, range.last, view_, &summary_));
    p->setRenderHint(QPainter::Antialiasing, false);
}

void Plot2DWidget::drawSegments(QPainter* p, const QList<QPoint>& points) {
    QList<QLine> lines;
    lines.reserve(std::max<qsizetype>(points.size() - 1, 0));
    for (qsizetype i = 1; i < points.size(); ++i) lines.append(QLine(points[i - 1], points[i]));
    if (!lines.isEmpty()) p->drawLines(lines);
}

void Plot2DWidget::drawMarkers(QPainter* p) {
    const quorvex::Matrix<double>& parameters = store_->parameters;
    if (!parameters.defined() || parameters.rows() == 0) return;
    p->setPen(QPen(Qt::red, 1, Qt::DotLine));
    const double scale = store_->units == 1 ? store_->frequency : 1.0;
    const int fontH = fontMetrics().height();
    const int h = height();
    for (unsigned i = 0; i < parameters.rows(); ++i) {
        const double px = view_.transform(scale * parameters(i, 0), 0.0).x();
        p->drawLine(QLineF(px, 2, px, h - 2 * fontH - 9));
        // The table keeps one label per spin; a short list leaves the rest unnamed.
        if (i >= static_cast<unsigned>(store_->labels.size())) continue;
        const QString& label = store_->labels[i];
        const double w = fontMetrics().horizontalAdvance(label);
        p->drawText(QPointF(px - w / 2, h - fontH - 12), label);
    }
}

void Plot2DWidget::drawRatio(QPainter* p, const QString& text) {
    p->setPen(QPen(Qt::red));
    p->drawText(QPoint(3, fontMetrics().height()), text);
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
