/*
 * Drives the plot widget as a user would and checks the view, the painted pixels and the emitted
 * signals. init shows a window holding the plot and makes a store; most tests fill that store with
 * a Lorentzian line, hand it over with setData, which fits the view, and then send mouse, wheel or
 * enter events. Positions are converted with toScreen or the view's invTransform, with larger x
 * further to the left. Painting is checked by drawing into an image and counting pixels by colour.
 * cleanup discards the widget and the store, so no view or data passes from one test to the next.
 */
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <iostream>
#include <sstream>

#include "lorentzianstore.h"
#include "plot/axislayout.h"
#include "plot/plot2dwidget.h"

// The spectrum plot widget: fitting the view, painting, and the mouse.
class tst_Plot2DWidget : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void nullStoreIsReported();
    void emptyStoreKeepsView();
    void resetFitsData_data();
    void resetFitsData();
    void toScreenCorners();
    void resizeKeepsRange();
    void enterLeaveHelp_data();
    void enterLeaveHelp();

    void curveReachesPeakRow();
    void markersAndRatioAreRed_data();
    void markersAndRatioAreRed();
    void tooFewPointsDrawNoCurve();

    void leftDragKeepsAnchor();
    void leftDragStaysInsideData();
    void leftDragStopsAtFourPoints();
    void rightDragStopsHalfBeyond_data();
    void rightDragStopsHalfBeyond();
    void unitClickSwitchesOnce_data();
    void unitClickSwitchesOnce();
    void doubleClickResets();
    void shiftDragZoomsToBox();
    void shiftClickChangesNothing();
    void wheelZoomsAboutPointer_data();
    void wheelZoomsAboutPointer();
    void pointerReportsAbscissa();

    void wholeMeasuredRange();
    void resetTakesInLiftedTraceAndResidual();

  private:
    // Draws the plot into an image of the widget's size, so widget coordinates index its pixels
    // directly.
    QImage render();
    // The text's place comes from painting, so ask for it again after anything that changes the
    // view or the units.
    QPoint unitTextCentre();
    void expectFittedView();

    // Owns plot_ as its child; the store belongs to the test and is deleted by cleanup.
    QWidget* window_ = nullptr;
    Plot2DWidget* plot_ = nullptr;
    DataStore* store_ = nullptr;
};

// The pixel numbers in the tests rest on this size: with 640 px, a pointer at x = 160 is a quarter
// of the width from the left edge. Changing it means working those numbers out again.
static const QSize kPlotSize(640, 300);
// Compared as a whole, so rewording the widget's help needs the same change here.
static const QString kDragHelp = QStringLiteral(
    "Click & drag: left button - scale, right button - shift. Double click to reset. Click on axis label "
    "to change units");

// The limits leave room for antialiasing: a pixel partly mixed with the white background may still
// count, a faint one does not.
static bool isBlue(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 90 && qGreen(c) < 90;
}
static bool isGrey(QRgb c) {
    // The three channels lie within 10 of blue, and blue below 200 keeps the white background from
    // counting as grey.
    return qAbs(qRed(c) - qBlue(c)) < 10 && qAbs(qGreen(c) - qBlue(c)) < 10 && qBlue(c) < 200;
}
static bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90;
}

static int countPixels(const QImage& img, const QRect& area, bool (*match)(QRgb)) {
    int n = 0;
    // Clipping keeps pixel() inside the image. An area wholly outside it leaves an empty
    // rectangle, the loops do not run and the count is 0.
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += match(img.pixel(x, y));
    return n;
}

void tst_Plot2DWidget::init() {
    QLocale::setDefault(QLocale::c());
    // A child of a shown window, as in the main window: resizes reach resizeEvent at once.
    window_ = new QWidget;
    plot_ = new Plot2DWidget(window_);
    plot_->setGeometry(QRect(QPoint(0, 0), kPlotSize));
    window_->resize(kPlotSize);
    window_->show();
    // The geometry is set before the window is shown; waiting for exposure makes sure that the
    // tests start with a window actually on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    store_ = new DataStore;
}

void tst_Plot2DWidget::cleanup() {
    // Deleting the window deletes the plot with it. The store goes second, so the widget never
    // outlives the data it was given.
    delete window_;
    delete store_;
}

QImage tst_Plot2DWidget::render() {
    QImage img(plot_->size(), QImage::Format_ARGB32);
    // A new QImage has undefined contents. White is also what the pixel tests take as "nothing
    // drawn".
    img.fill(Qt::white);
    QPainter p(&img);
    plot_->draw(&p);
    return img;
}

QPoint tst_Plot2DWidget::unitTextCentre() {
    render();  // places the unit text
    return plot_->unitRect().center();
}

// The view resetView gives the Lorentzian store on kPlotSize.
void tst_Plot2DWidget::expectFittedView() {
    // Data from about 0.0001 to 1 gives a view from about -0.2 to 1.1: a fifth of the height below
    // and a tenth above. QCOMPARE allows doubles a relative error, which against 0.0 leaves only
    // exact equality. A failure here returns from this helper alone; the calling test is marked as
    // failed but runs on.
    QCOMPARE(plot_->viewXMin(), 0.0);
    QCOMPARE(plot_->viewXMax(), 10.0 * 1023 / 1024);
    QCOMPARE(plot_->viewYMin(), plot_->dataYMin() - 0.2 * (plot_->dataYMax() - plot_->dataYMin()));
    QCOMPARE(plot_->viewYMax(), plot_->dataYMax() + 0.1 * (plot_->dataYMax() - plot_->dataYMin()));
}

void tst_Plot2DWidget::nullStoreIsReported() {
    std::ostringstream err;
    // Captures what setData writes to std::cerr. The old buffer goes back before the first
    // QCOMPARE, since a failing one returns and would leave std::cerr pointing at the destroyed
    // err.
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    plot_->setData(nullptr);
    std::cerr.rdbuf(old);
    QCOMPARE(QString::fromStdString(err.str()), QStringLiteral("Vir_eziviro:data is empty\n"));
    QCOMPARE(plot_->store(), nullptr);

    QSignalSpy help(plot_, &Plot2DWidget::showHelp);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(plot_, &enter);
    QCOMPARE(help.takeFirst().at(0).toString(),
             QStringLiteral("Click 'Simulate' button to start simulation"));
    // Without a store both the reset and the double click must do nothing, and painting must leave
    // the image white.
    plot_->resetView();
    QTest::mouseDClick(plot_, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(countPixels(render(), plot_->rect(), [](QRgb c) { return c != qRgb(255, 255, 255); }), 0);
}

void tst_Plot2DWidget::emptyStoreKeepsView() {
    plot_->setData(store_);
    // With no points there is nothing to fit: the range stays inverted, its minimum above its
    // maximum. Painting has to cope with that and draw neither curve nor axis, which is why the
    // unit text has no rectangle.
    QCOMPARE(plot_->viewXMin(), 1e36);
    QCOMPARE(plot_->viewXMax(), -1e36);
    QCOMPARE(countPixels(render(), plot_->rect(), [](QRgb c) { return c != qRgb(255, 255, 255); }), 0);
    QVERIFY(plot_->unitRect().isNull());
}

void tst_Plot2DWidget::resetFitsData_data() {
    QTest::addColumn<bool>("decreasing");
    QTest::addColumn<double>("level");  // < 0: the Lorentzian line, otherwise a flat spectrum at level
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");
    const double last = 10.0 * 1023 / 1024;
    // At x = 0, (0 - 5) / 0.05 = -100, so the value is 1 / 10001, close to 0.0001.
    const double low = 1.0 / (1.0 + 100.0 * 100.0);  // the line's value 5 ppm from its centre
    const double d = 1.0 - low;
    QTest::newRow("line") << false << -1.0 << 0.0 << last << low - 0.2 * d << 1 + 0.1 * d;
    // x becomes 10 - x, so the abscissa runs from 10 down to 10 - 9.990234375 = 0.009765625 and
    // its minimum is in the last point, not the first.
    QTest::newRow("decreasing abscissa") << true << -1.0 << 10 - last << 10.0 << low - 0.2 * d << 1 + 0.1 * d;
    // A flat spectrum has no height to take margins from, so the view reaches 5 to either side of
    // the level: -5 to 5 about 0, and -3 to 7 about 2.
    QTest::newRow("flat zero") << false << 0.0 << 0.0 << last << -5.0 << 5.0;
    QTest::newRow("flat offset, decreasing") << true << 2.0 << 10 - last << 10.0 << -3.0 << 7.0;
}

void tst_Plot2DWidget::resetFitsData() {
    QFETCH(bool, decreasing);
    QFETCH(double, level);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, yMin);
    QFETCH(double, yMax);
    fillLorentzian(*store_);
    for (int k = 0; k < store_->np; ++k) {
        if (decreasing) store_->xvector[k] = 10.0 - store_->xvector[k];
        if (level >= 0) store_->yvector[k] = level;
    }
    // The store is changed before setData, which takes the data range from it and fits the view.
    plot_->setData(store_);
    QCOMPARE(plot_->dataXMin(), xMin);
    QCOMPARE(plot_->dataXMax(), xMax);
    QCOMPARE(plot_->viewXMin(), xMin);
    QCOMPARE(plot_->viewXMax(), xMax);
    QCOMPARE_LT(qAbs(plot_->viewYMin() - yMin), 1e-12);
    QCOMPARE_LT(qAbs(plot_->viewYMax() - yMax), 1e-12);
}

void tst_Plot2DWidget::toScreenCorners() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    QPointF p;
    plot_->toScreen(plot_->viewXMin(), plot_->viewYMin(), p);
    // x grows to the left and y upwards, so the minimum of both is the bottom right corner and the
    // maximum of both the top left one.
    QCOMPARE(p, QPointF(kPlotSize.width(), kPlotSize.height()));
    plot_->toScreen(plot_->viewXMax(), plot_->viewYMax(), p);
    QCOMPARE(p, QPointF(0, 0));
}

void tst_Plot2DWidget::resizeKeepsRange() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    const double xPerPixel = plot_->xPerPixel();
    // Twice the width over the same range halves the units per pixel: 9.99 / 640 = 0.0156 becomes
    // 9.99 / 1280 = 0.0078. The transform must follow the resize, or the corner below would still
    // land at x = 640.
    plot_->resize(2 * kPlotSize.width(), kPlotSize.height());
    expectFittedView();
    QCOMPARE(plot_->xPerPixel(), xPerPixel / 2);
    QPointF p;
    plot_->toScreen(plot_->viewXMin(), plot_->viewYMin(), p);
    QCOMPARE(p, QPointF(2 * kPlotSize.width(), kPlotSize.height()));
}

void tst_Plot2DWidget::enterLeaveHelp_data() {
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<QString>("expected");
    QTest::newRow("before a simulation")
        << false << QStringLiteral("Click 'Simulate' button to start simulation");
    QTest::newRow("after a simulation") << true << kDragHelp;
}

void tst_Plot2DWidget::enterLeaveHelp() {
    QFETCH(bool, simulated);
    QFETCH(QString, expected);
    if (simulated) fillLorentzian(*store_);
    plot_->setData(store_);
    QSignalSpy help(plot_, &Plot2DWidget::showHelp);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(plot_, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plot_, &leave);
    // One text for entering and one for leaving; a missing or repeated signal would shift the
    // indices used below.
    QCOMPARE(help.size(), 2);
    QCOMPARE(help.at(0).at(0).toString(), expected);
    QCOMPARE(help.at(1).at(0).toString(), QString());
}

void tst_Plot2DWidget::curveReachesPeakRow() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    const QImage img = render();
    QPointF peak;
    plot_->toScreen(5.0, 1.0, peak);
    // Three columns about the peak, at x = 640·(9.990 - 5) / 9.990 = 319.7, so 318 to 320. The
    // line is half as high 0.05 ppm, or 3.2 px, from its centre, which keeps its top inside them.
    const QRect column(int(peak.x()) - 1, 0, 3, kPlotSize.height());
    // The top of the line lies within the pen's width of the peak row, and nothing blue is above it.
    QCOMPARE_GT(countPixels(img, QRect(column.left(), int(peak.y()) - 1, 3, 3), isBlue), 0);
    // The peak is at y = 300·0.1 / 1.3 = 23.1, so rows 0 to 20 must hold no blue and rows 22 to 24
    // some.
    QCOMPARE(countPixels(img, QRect(column.left(), 0, 3, int(peak.y()) - 2), isBlue), 0);
    // The baseline far from the line is drawn too.
    QPointF base;
    plot_->toScreen(1.0, 0.0, base);
    QCOMPARE_GT(countPixels(img, QRect(int(base.x()) - 1, int(base.y()) - 2, 3, 5), isBlue), 0);
    // The screen goes through paintEvent and draws the same.
    QCOMPARE_GT(countPixels(plot_->grab().toImage(), QRect(column.left(), int(peak.y()) - 1, 3, 3), isBlue),
                0);
}

void tst_Plot2DWidget::markersAndRatioAreRed_data() {
    QTest::addColumn<int>("spins");
    QTest::addColumn<int>("labels");
    QTest::addColumn<double>("coupling");
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("ratio");
    QTest::newRow("two coupled spins") << 2 << 2 << 7.0 << 0 << true;
    QTest::newRow("uncoupled") << 2 << 2 << 0.0 << 0 << false;
    QTest::newRow("in Hz") << 2 << 2 << 7.0 << 1 << true;
    // Fewer labels than spins: the markers without a label must still be drawn, and three spins
    // get no ratio, coupled or not.
    QTest::newRow("three spins, one label") << 3 << 1 << 7.0 << 0 << false;
}

void tst_Plot2DWidget::markersAndRatioAreRed() {
    QFETCH(int, spins);
    QFETCH(int, labels);
    QFETCH(double, coupling);
    QFETCH(int, units);
    QFETCH(bool, ratio);
    fillLorentzian(*store_);
    store_->parameters.create(spins, 7, 0.0);
    // Column 0 holds the positions in ppm: 3, 5 and 7 for three spins. They stay in ppm when the
    // abscissa is in Hz, hence the scale below.
    for (int i = 0; i < spins; ++i) store_->parameters(i, 0) = 3.0 + 2.0 * i;
    store_->parameters(1, 1) = coupling;
    store_->labels = QStringList{"A", "B", "C"}.mid(0, labels);
    store_->units = units;
    if (units == 1) {  // the window rebuilds the abscissa in Hz
        for (int k = 0; k < store_->np; ++k) store_->xvector[k] *= store_->frequency;
    }
    plot_->setData(store_);
    const QImage img = render();
    const int fontH = plot_->fontMetrics().height();
    const double scale = units == 1 ? store_->frequency : 1.0;
    for (int i = 0; i < spins; ++i) {
        QPointF m;
        plot_->toScreen(scale * store_->parameters(i, 0), 0, m);
        // The rows at the top, where the ratio text goes, and those at the bottom are left out, so
        // red found here comes from the marker and not from text.
        const QRect column(int(m.x()) - 1, fontH + 4, 3, kPlotSize.height() - 3 * fontH - 16);
        QVERIFY2(countPixels(img, column, isRed) > column.height() / 4, qPrintable(QString::number(i)));
    }
    // Left of every marker only the ratio text can be red.
    const QRect ratioArea(0, 0, 100, fontH + 3);
    QCOMPARE(countPixels(img, ratioArea, isRed) > 0, ratio);
}

void tst_Plot2DWidget::tooFewPointsDrawNoCurve() {
    fillLorentzian(*store_, 1);
    plot_->setData(store_);
    QCOMPARE(countPixels(render(), plot_->rect(), isBlue), 0);
}

void tst_Plot2DWidget::leftDragKeepsAnchor() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    const QPoint anchor(160, 150);
    // Narrow first (moving right), then widen again (moving left) and raise the peaks.
    QTest::mousePress(plot_, Qt::LeftButton, {}, anchor);
    // The abscissa under the press is the fixed point of the drag. Span and units per pixel are
    // read here too, since the first move changes both.
    const double xAtAnchor = plot_->view().invTransform(anchor.x(), 0).x();
    const double span = plot_->xSpan();
    const double xPerPixel = plot_->xPerPixel();
    QTest::mouseMove(plot_, anchor + QPoint(100, 0));
    // The span shrinks by twice the pointer's way: 100 px right takes off 200 px, leaving 440/640
    // of 9.99 ppm, about 6.87 ppm.
    QCOMPARE_LT(qAbs(plot_->xSpan() - (span - 200 * xPerPixel)), 1e-9);
    QCOMPARE_LT(qAbs(plot_->view().invTransform(anchor.x(), 0).x() - xAtAnchor), 1e-9);
    const double yMax = plot_->viewYMax();
    // Measured from the last position this is 40 px to the left and 20 px up. Moving up lowers the
    // top of the view, so the peaks grow.
    QTest::mouseMove(plot_, anchor + QPoint(60, -20));
    QCOMPARE_LT(plot_->viewYMax(), yMax);
    QCOMPARE_LT(qAbs(plot_->view().invTransform(anchor.x(), 0).x() - xAtAnchor), 1e-9);
    QTest::mouseRelease(plot_, Qt::LeftButton, {}, anchor + QPoint(60, -20));
}

void tst_Plot2DWidget::leftDragStaysInsideData() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    const double dataWidth = plot_->dataXMax() - plot_->dataXMin();
    QPoint p(320, 150);
    QTest::mousePress(plot_, Qt::LeftButton, {}, p);
    p += QPoint(200, 0);
    QTest::mouseMove(plot_, p);
    // Widening steps of 150 px multiply the span by 1 + 300/640: 0.375, 0.55, 0.81 of the
    // data width; the next would pass it and from then on only y changes.
    QList<double> spans{plot_->xSpan()};
    for (int i = 0; i < 4; ++i) {
        const double yMax = plot_->viewYMax();
        // Moves count from the previous pointer position. The fourth ends at 520 - 600 = -80, left
        // of the widget, and must still change y.
        p += QPoint(-150, -5);
        QTest::mouseMove(plot_, p);
        spans << plot_->xSpan();
        QCOMPARE_LT(plot_->xSpan(), dataWidth);
        QCOMPARE_LT(plot_->viewYMax(), yMax);
    }
    QVERIFY(spans[0] < spans[1] && spans[1] < spans[2]);
    // The third step would give 0.81·1.469 = 1.19 data widths. It is dropped as a whole and not
    // cut to the data width, so the span stays exactly what it was.
    QCOMPARE(spans[3], spans[2]);
    QCOMPARE(spans[4], spans[2]);
    // Narrowing by a whole width in one step would mirror the view: refused.
    p += QPoint(kPlotSize.width(), 0);
    QTest::mouseMove(plot_, p);
    QCOMPARE(plot_->xSpan(), spans[2]);
    QCOMPARE_GT(plot_->viewXMax(), plot_->viewXMin());
    QTest::mouseRelease(plot_, Qt::LeftButton, {}, p);
}

void tst_Plot2DWidget::leftDragStopsAtFourPoints() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    // Four point spacings: 1024 points have 1023 gaps of 10/1024 ppm, so the floor is 40/1024 =
    // 0.039 ppm.
    const double minSpan = 4 * (plot_->dataXMax() - plot_->dataXMin()) / (store_->np - 1);
    // Each drag 40 px to the right narrows the span by 80 of 640 px, to 7/8 of it.
    const double narrowing = 1.0 - 80.0 / kPlotSize.width();
    for (int i = 0; i < 60; ++i) {
        const QPoint anchor(200, 150);
        // Every round is a whole drag, so the floor has to hold across separate drags and not only
        // within one.
        QTest::mousePress(plot_, Qt::LeftButton, {}, anchor);
        QTest::mouseMove(plot_, anchor + QPoint(40, 0));
        QTest::mouseRelease(plot_, Qt::LeftButton, {}, anchor + QPoint(40, 0));
        QVERIFY2(plot_->xSpan() >= minSpan * (1 - 1e-12), qPrintable(QString::number(plot_->xSpan())));
    }
    // 60 drags would narrow the span to 1e-4 of the data width: it stopped within a drag of the floor.
    QVERIFY2(plot_->xSpan() < minSpan / narrowing, qPrintable(QString::number(plot_->xSpan())));
    // Even at the floor the plot must stay readable: at least two axis labels, neighbours with
    // different texts, and a piece of curve in view.
    const QImage painted = render();
    const AxisLayout axis =
        layoutAxis(plot_->view(), plot_->xUnits, plot_->fontMetrics(), plot_->fontMetrics());
    QCOMPARE_GE(axis.labels.size(), 2);
    for (int t = 1; t < axis.labels.size(); ++t) QVERIFY(axis.labels[t].text != axis.labels[t - 1].text);
    QCOMPARE_GT(countPixels(painted, plot_->rect(), isBlue), 0);

    // The floor stops narrowing only: the view widens again.
    const double floorSpan = plot_->xSpan();
    QTest::mousePress(plot_, Qt::LeftButton, {}, QPoint(200, 150));
    // 40 px to the left widens the span to 9/8 of itself.
    QTest::mouseMove(plot_, QPoint(160, 150));
    QTest::mouseRelease(plot_, Qt::LeftButton, {}, QPoint(160, 150));
    QCOMPARE_GT(plot_->xSpan(), floorSpan);
}

void tst_Plot2DWidget::rightDragStopsHalfBeyond_data() {
    QTest::addColumn<int>("dx");
    // The curve follows the pointer; larger x lies to the left.
    QTest::newRow("drag right: toward high x") << 2000;
    QTest::newRow("drag left: toward low x") << -2000;
}

void tst_Plot2DWidget::rightDragStopsHalfBeyond() {
    QFETCH(int, dx);
    fillLorentzian(*store_);
    // In a view 2 ppm wide a pixel is 2/640 ppm, so 2000 px ask for 6.25 ppm, more than either
    // side allows.
    plot_->setData(store_);
    // Zoom to the middle fifth so that there is room to shift.
    plot_->setRange(4, 6, plot_->viewYMin(), plot_->viewYMax());
    const double yMin = plot_->viewYMin();
    const QPoint start(320, 150);
    QTest::mousePress(plot_, Qt::RightButton, {}, start);
    // The first half moves by 3.125 ppm and the second runs into the limit; the 37 px downwards
    // must have no effect on y.
    QTest::mouseMove(plot_, start + QPoint(dx / 2, 0));
    QTest::mouseMove(plot_, start + QPoint(dx, 37));
    QTest::mouseRelease(plot_, Qt::RightButton, {}, start + QPoint(dx, 37));
    // The shift stops with half the view's span, 1 ppm, beyond the end of the data: at 8.99 to
    // 10.99 on one side and -1 to 1 on the other. The span must not shrink at the stop.
    QCOMPARE_LT(qAbs(plot_->xSpan() - 2.0), 1e-9);
    if (dx > 0)
        QCOMPARE_LT(qAbs(plot_->viewXMin() - (plot_->dataXMax() - 1.0)), 1e-9);
    else
        QCOMPARE_LT(qAbs(plot_->viewXMax() - (plot_->dataXMin() + 1.0)), 1e-9);
    QCOMPARE(plot_->viewYMin(), yMin);
}

void tst_Plot2DWidget::unitClickSwitchesOnce_data() {
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("wanted");
    QTest::newRow("ppm to Hz") << 0 << 1;
    QTest::newRow("Hz to ppm") << 1 << 0;
}

void tst_Plot2DWidget::unitClickSwitchesOnce() {
    QFETCH(int, units);
    QFETCH(int, wanted);
    fillLorentzian(*store_);
    // Only the unit is changed, not the abscissa, so the view of the ppm store is expected for
    // both rows.
    store_->units = units;
    plot_->setData(store_);
    // An earlier drag leaves its button behind; the press on the unit text must not resume it.
    QTest::mousePress(plot_, Qt::LeftButton, {}, QPoint(300, 100));
    QTest::mouseRelease(plot_, Qt::LeftButton, {}, QPoint(300, 100));
    const QPoint unit = unitTextCentre();
    QSignalSpy spy(plot_, &Plot2DWidget::changeUnits);
    QTest::mousePress(plot_, Qt::LeftButton, {}, unit);
    // The press alone switches. The move that follows must neither drag the view nor emit the
    // signal again, and neither must the release.
    QTest::mouseMove(plot_, unit - QPoint(200, 50));
    QTest::mouseRelease(plot_, Qt::LeftButton, {}, unit - QPoint(200, 50));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), wanted);
    expectFittedView();
}

void tst_Plot2DWidget::doubleClickResets() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    QTest::mousePress(plot_, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(plot_, QPoint(300, 100));
    QTest::mouseRelease(plot_, Qt::LeftButton, {}, QPoint(300, 100));
    const double zoomedSpan = plot_->xSpan();
    QCOMPARE_LT(zoomedSpan, plot_->dataXMax() - plot_->dataXMin());

    // On the unit text: the first press switches units, the double click resets nothing.
    const QPoint unit = unitTextCentre();
    QSignalSpy spy(plot_, &Plot2DWidget::changeUnits);
    // Qt sends a press and release ahead of the double-click event, so a double click is played as
    // mouseClick followed by mouseDClick. One signal in all shows that the second event does not
    // switch back.
    QTest::mouseClick(plot_, Qt::LeftButton, {}, unit);
    QTest::mouseDClick(plot_, Qt::LeftButton, {}, unit);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(plot_->xSpan(), zoomedSpan);

    QTest::mouseClick(plot_, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseDClick(plot_, Qt::LeftButton, {}, QPoint(100, 100));
    expectFittedView();
}

void tst_Plot2DWidget::shiftDragZoomsToBox() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    const QPoint from(400, 250), to(160, 60);  // dragged up and to the left
    // Both corners are converted before the drag, because the release changes the view. With
    // larger x to the left, the lower right corner a holds both minima and the upper left corner b
    // both maxima.
    const QPointF a = plot_->view().invTransform(from.x(), from.y());
    const QPointF b = plot_->view().invTransform(to.x(), to.y());
    QTest::mousePress(plot_, Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(plot_, QPoint(300, 100));
    QTest::mouseMove(plot_, to);
    // While the box is drawn the view stays, and the box is painted.
    QCOMPARE(plot_->zoomBox(), QRect(QPoint(160, 60), QPoint(400, 250)));
    expectFittedView();
    // Only the release applies the box: x then runs from 240/640 to 480/640 of the old range,
    // about 3.75 to 7.49 ppm. The box must be gone afterwards.
    QTest::mouseRelease(plot_, Qt::LeftButton, Qt::ShiftModifier, to);
    QVERIFY(plot_->zoomBox().isNull());
    const double tolerance = 1e-9;
    QCOMPARE_LT(qAbs(plot_->viewXMin() - a.x()), tolerance);
    QCOMPARE_LT(qAbs(plot_->viewXMax() - b.x()), tolerance);
    QCOMPARE_LT(qAbs(plot_->viewYMin() - a.y()), tolerance);
    QCOMPARE_LT(qAbs(plot_->viewYMax() - b.y()), tolerance);
    // A double click still brings the whole spectrum back.
    QTest::mouseDClick(plot_, Qt::LeftButton, {}, QPoint(100, 100));
    expectFittedView();
}

void tst_Plot2DWidget::shiftClickChangesNothing() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    // Press and release at one point enclose no area, and zooming to that would give an empty
    // range.
    QTest::mouseClick(plot_, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 100));
    expectFittedView();
    // Shift with the right button is no box: it shifts as without Shift.
    plot_->setRange(4, 6, plot_->viewYMin(), plot_->viewYMax());
    QTest::mousePress(plot_, Qt::RightButton, Qt::ShiftModifier, QPoint(300, 150));
    QTest::mouseMove(plot_, QPoint(364, 150));
    QTest::mouseRelease(plot_, Qt::RightButton, Qt::ShiftModifier, QPoint(364, 150));
    // 64 px of 640 over 2 ppm is 0.2 ppm, so the left button's box does not take over and the view
    // starts at 4.2.
    QCOMPARE_LT(qAbs(plot_->viewXMin() - (4 + 64 * 2.0 / kPlotSize.width())), 1e-9);
}

void tst_Plot2DWidget::wheelZoomsAboutPointer_data() {
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("control");
    QTest::newRow("one notch in, x") << 120 << false;
    QTest::newRow("half a notch out, x") << -60 << false;
    QTest::newRow("one notch in, y") << 120 << true;
    QTest::newRow("two notches out, y") << -240 << true;
}

void tst_Plot2DWidget::wheelZoomsAboutPointer() {
    QFETCH(int, delta);
    QFETCH(bool, control);
    fillLorentzian(*store_);
    plot_->setData(store_);
    plot_->setRange(3, 7, plot_->viewYMin(), plot_->viewYMax());  // room to zoom out
    const QPointF at(250, 120);
    // The point under the pointer is noted in both coordinates: it must stay in place along the
    // zoomed axis and along the other one.
    const QPointF before = plot_->view().invTransform(at.x(), at.y());
    const double xSpan = plot_->xSpan(), ySpan = plot_->view().ySpan();
    // The angle delta carries the turn, 120 for one notch; the pixel delta is left null. Control
    // moves the zoom from x to y.
    QWheelEvent wheel(at, plot_->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      control ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(plot_, &wheel);
    // A notch in scales the span by 0.8. Half a notch out gives 0.8^-0.5 = 1.118 and two notches
    // out 0.8^-2 = 1.5625, so partial turns add up to whole ones.
    const double factor = std::pow(0.8, delta / 120.0);
    const QPointF after = plot_->view().invTransform(at.x(), at.y());
    QVERIFY(qAbs(plot_->xSpan() - (control ? xSpan : xSpan * factor)) < 1e-9);
    QVERIFY(qAbs(plot_->view().ySpan() - (control ? ySpan * factor : ySpan)) < 1e-9);
    QCOMPARE_LT(qAbs(after.x() - before.x()), 1e-9);
    QCOMPARE_LT(qAbs(after.y() - before.y()), 1e-9);
}

void tst_Plot2DWidget::pointerReportsAbscissa() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    QSignalSpy moved(plot_, &Plot2DWidget::cursorMoved);
    QSignalSpy left(plot_, &Plot2DWidget::cursorLeft);
    // Without a button: x 0 … 10·1023/1024 from right to left, so pixel 160 of 640 is at 3/4 of it.
    QTest::mouseMove(plot_, QPoint(160, 150));
    QCOMPARE(moved.size(), 1);
    QCOMPARE_LT(qAbs(moved.at(0).at(0).toDouble() - 0.75 * plot_->dataXMax()), 1e-12);
    expectFittedView();  // a move alone is no drag
    // During a drag it reports the abscissa under the pointer in the new view.
    QTest::mousePress(plot_, Qt::RightButton, {}, QPoint(160, 150));
    QTest::mouseMove(plot_, QPoint(200, 150));
    // The signal must follow the shift: the value under the pointer is compared with the view as
    // it is after the move, not as it was before.
    QCOMPARE_LT(qAbs(moved.last().at(0).toDouble() - plot_->view().invTransform(200, 0).x()), 1e-12);
    QTest::mouseRelease(plot_, Qt::RightButton, {}, QPoint(200, 150));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plot_, &leave);
    QCOMPARE(left.size(), 1);
}

// The Lorentzian line measured from `from` to `to` ppm at half the height.
static PlotTrace measuredLine(double from, double to) {
    PlotTrace trace;
    trace.colour = QColor(150, 150, 150);
    // Adding 0.01 repeatedly gathers rounding errors, so the last point may miss `to` by a little
    // or be left out. Callers take the ends from ppm.front() and ppm.back().
    for (double x = from; x <= to; x += 0.01) {
        const double d = (x - 5.0) / 0.05;
        trace.ppm.push_back(x);
        trace.y.push_back(0.5 / (1.0 + d * d));
    }
    // Matching scales the half-height trace by about 2, up to the simulated line.
    trace.matchCurveInView = true;
    return trace;
}

// A measurement from -2 to 14 ppm over a store of 0 to 10 ppm: included,
// reset shows all of it (grey beyond 10 ppm, no curve there) and a drag
// may shift onto it; not included, the store's range as before.
void tst_Plot2DWidget::wholeMeasuredRange() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    const PlotTrace trace = measuredLine(-2.0, 14.0);
    plot_->setTraces({trace});
    plot_->setDataRangeIncludesTraces(true);
    // Neither the traces nor the flag is relied on to refit the view; the reset is asked for.
    plot_->resetView();
    QCOMPARE(plot_->viewXMin(), trace.ppm.front());
    QCOMPARE(plot_->viewXMax(), trace.ppm.back());
    QPointF storeEnd;
    plot_->toScreen(10.0, 0.0, storeEnd);
    const QImage img = render();
    // 10 ppm lies at 640·(14 - 10) / 16 = 160 px from the left. Stopping 3 px short keeps the end
    // of the curve and its pen width out of the area.
    const QRect beyond(0, 0, int(storeEnd.x()) - 3, kPlotSize.height());
    QCOMPARE(countPixels(img, beyond, isBlue), 0);
    QCOMPARE_GT(countPixels(img, beyond, isGrey), 0);
    // Zoomed in to the store's width, a right drag reaches beyond it.
    plot_->setRange(2.0, 12.0, plot_->viewYMin(), plot_->viewYMax());
    QTest::mousePress(plot_, Qt::RightButton, {}, QPoint(200, 150));
    QTest::mouseMove(plot_, QPoint(300, 150));
    QTest::mouseRelease(plot_, Qt::RightButton, {}, QPoint(300, 150));
    // 100 px of 640 over 10 ppm is 1.56 ppm, which takes the upper end from 12 to about 13.56.
    QVERIFY2(plot_->viewXMax() > 12.5, qPrintable(QString::number(plot_->viewXMax())));

    // The trace stays set, so this shows that the flag, and not the presence of a trace, decides
    // the x range.
    plot_->setDataRangeIncludesTraces(false);
    plot_->resetView();
    QCOMPARE(plot_->viewXMin(), 0.0);
    QCOMPARE(plot_->viewXMax(), 10.0 * 1023 / 1024);
}

// A reset or refit takes in what the trace draws: here lifted by a whole
// height of the curve, with its residual's zero a fifth of it under the
// baseline.
void tst_Plot2DWidget::resetTakesInLiftedTraceAndResidual() {
    fillLorentzian(*store_);
    plot_->setData(store_);
    PlotTrace trace = measuredLine(0.0, 9.99);
    trace.lift = 1.0;
    trace.withResidual = true;
    plot_->setTraces({trace});
    plot_->resetView();
    // Asked for after the reset, because the trace's matching factor depends on the view that is
    // passed in.
    const std::optional<std::pair<double, double>> drawn = tracesYRange({trace}, *store_, plot_->view());
    QVERIFY(drawn);
    const double low = std::min(plot_->dataYMin(), drawn->first),
                 high = std::max(plot_->dataYMax(), drawn->second);
    // Matched to height 1 and lifted by 1, the trace peaks near 2, and the residual's zero is near
    // -0.2. This guards the two comparisons below, which would also hold if the trace added
    // nothing to the range.
    QVERIFY2(high > 1.9 && low < -0.19, qPrintable(QStringLiteral("%1 to %2").arg(low).arg(high)));
    // The usual margins, now taken from the height of everything drawn: about -0.2 - 0.2·2.2 =
    // -0.64 and 2 + 0.1·2.2 = 2.22.
    QCOMPARE(plot_->viewYMin(), low - 0.2 * (high - low));
    QCOMPARE(plot_->viewYMax(), high + 0.1 * (high - low));
    // Green under the baseline: the residual's zero line.
    QPointF zero;
    plot_->toScreen(2.0, -0.2, zero);
    QVERIFY(countPixels(render(), QRect(int(zero.x()) - 1, int(zero.y()) - 2, 3, 5),
                        [](QRgb c) { return qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40; }) > 0);
    // Refitted over a zoom, x is kept.
    plot_->setRange(4.0, 6.0, 0.0, 1.0);
    plot_->fitIntensities();
    QCOMPARE(plot_->viewXMin(), 4.0);
    QCOMPARE(plot_->viewXMax(), 6.0);
    QVERIFY(plot_->viewYMax() > 2.0 && plot_->viewYMin() < -0.2);
}

// Widgets need an application object, which this main creates and QTEST_APPLESS_MAIN does not.
QTEST_MAIN(tst_Plot2DWidget)
#include "tst_plot2dwidget.moc"
