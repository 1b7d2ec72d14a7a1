/*
 * Checks PlotView as plain arithmetic: a view gets a pixel size and a data range, an operation is
 * applied, and the resulting limits or transformed points are compared with expected numbers.
 * Tests that need a view build their own, mostly through makeView, so no state passes from one to
 * the next. The _data slots supply rows that the slot of the same name reads by column name. On
 * screen x grows to the left and y grows upward, so the left edge is xMax and pixel row 0 is yMax.
 */
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/plotview.h"
#include "quorvex/base/list.h"

// The data-to-pixel mapping of the plot and the arithmetic of scaling and
// shifting, without a widget.
class tst_PlotView : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls a slot ending in _data only to fill the table of the slot named before the
    // suffix. Renaming one of a pair alone leaves QFETCH without rows to read.
    void truncation_data();
    void truncation();
    void corners_data();
    void corners();
    void inverseRoundTrip();
    void resizeKeepsRange();
    void fit_data();
    void fit();
    void fitXRangeFitsWhatIsVisible_data();
    void fitXRangeFitsWhatIsVisible();
    void scaleXKeepsTheRegion();
    void scaleKeepsAnchor_data();
    void scaleKeepsAnchor();
    void scaleKeepsZeroHeight();
    void scaleRefusesSpan_data();
    void scaleRefusesSpan();
    void scaleRefusesFlatHeight();
    void scaleStopsAtMinimumSpan_data();
    void scaleStopsAtMinimumSpan();
    void shiftStopsHalfBeyondData_data();
    void shiftStopsHalfBeyondData();
    void zoomXAbout_data();
    void zoomXAbout();
    void zoomYAboutKeepsRow_data();
    void zoomYAboutKeepsRow();
    void zoomToBox_data();
    void zoomToBox();
    void linesXRange_data();
    void linesXRange();
};

// At the default 600 x 300 pixels an x span of 10 and a y span of 5 both come to 60 pixels per
// unit.
static PlotView makeView(double xMin, double xMax, double yMin, double yMax, int w = 600, int h = 300) {
    PlotView v;
    v.setSize(w, h);
    v.setRange(xMin, xMax, yMin, yMax);
    return v;
}

void tst_PlotView::truncation_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("positive") << 2.9 << 2;
    QTest::newRow("negative toward zero") << -2.9 << -2;
    // A plain cast of NaN or of a value beyond int is undefined in C++, so these rows fix the
    // result: 0 for NaN, the nearer int limit for the others.
    QTest::newRow("nan") << std::nan("") << 0;
    QTest::newRow("huge") << 1e300 << std::numeric_limits<int>::max();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity()
                                    << std::numeric_limits<int>::min();
}

void tst_PlotView::truncation() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(truncToInt(value), expected);
}

void tst_PlotView::corners_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QPointF>("expected");
    // View x 2..12 (larger x to the left), y -1..4 on 600 x 300 pixels.
    QTest::newRow("xMin,yMin bottom right") << 2.0 << -1.0 << QPointF(600, 300);
    QTest::newRow("xMax,yMax top left") << 12.0 << 4.0 << QPointF(0, 0);
    QTest::newRow("centre") << 7.0 << 1.5 << QPointF(300, 150);
    // Points outside the view are not clamped: x = 14 lies 2 units past the left edge, giving
    // -120, and y = -2 lies 6 units below the top, giving 360.
    QTest::newRow("outside") << 14.0 << -2.0 << QPointF(-120, 360);
}

void tst_PlotView::corners() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QPointF, expected);
    const PlotView v = makeView(2, 12, -1, 4);
    QCOMPARE(v.transform(x, y), expected);
}

void tst_PlotView::inverseRoundTrip() {
    // Spans of 20.75 and 0.8 over 777 x 333 pixels make rounding enter in both directions. The
    // last point lies outside the view and must come back too.
    const PlotView v = makeView(-3.5, 17.25, 0.1, 0.9, 777, 333);
    for (const QPointF& d : {QPointF(-3.5, 0.1), QPointF(4.2, 0.55), QPointF(20.0, -1.0)}) {
        const QPointF back = v.invTransform(v.transform(d.x(), d.y()).x(), v.transform(d.x(), d.y()).y());
        QVERIFY2(std::fabs(back.x() - d.x()) < 1e-12 && std::fabs(back.y() - d.y()) < 1e-12,
                 qPrintable(QStringLiteral("(%1, %2) came back as (%3, %4)")
                                .arg(d.x())
                                .arg(d.y())
                                .arg(back.x())
                                .arg(back.y())));
    }
}

void tst_PlotView::resizeKeepsRange() {
    PlotView v = makeView(0, 10, -0.2, 1.1);
    v.setSize(1000, 650);
    QCOMPARE(v.xMin(), 0.0);
    QCOMPARE(v.xMax(), 10.0);
    QCOMPARE(v.yMin(), -0.2);
    QCOMPARE(v.yMax(), 1.1);
    // Only the scale follows the new size: a span of 10 over 1000 pixels is 0.01 per pixel.
    QCOMPARE(v.xPerPixel(), 0.01);
    QCOMPARE(v.transform(0, -0.2), QPointF(1000, 650));
}

void tst_PlotView::fit_data() {
    QTest::addColumn<double>("dataYMin");
    QTest::addColumn<double>("dataYMax");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");
    // The fit leaves a fifth of the data's height free below and a tenth above: 0 .. 1 becomes
    // -0.2 .. 1.1, and -2 .. 0 becomes -2.4 .. 0.2.
    QTest::newRow("peak on zero baseline") << 0.0 << 1.0 << -0.2 << 1.1;
    QTest::newRow("negative dip") << -2.0 << 0.0 << -2.4 << 0.2;
    // Flat data has no height to take margins from and would leave a zero span, so the view opens
    // 5 to each side: 3 becomes -2 .. 8.
    QTest::newRow("flat zero") << 0.0 << 0.0 << -5.0 << 5.0;
    QTest::newRow("flat offset") << 3.0 << 3.0 << -2.0 << 8.0;
}

void tst_PlotView::fit() {
    QFETCH(double, dataYMin);
    QFETCH(double, dataYMax);
    QFETCH(double, yMin);
    QFETCH(double, yMax);
    PlotView v;
    v.setSize(600, 300);
    v.fitTo(1, 9, dataYMin, dataYMax);
    QCOMPARE(v.xMin(), 1.0);
    QCOMPARE(v.xMax(), 9.0);
    QCOMPARE(v.yMin(), yMin);
    QCOMPARE(v.yMax(), yMax);
    QCOMPARE(v.ySpan(), yMax - yMin);
}

void tst_PlotView::fitXRangeFitsWhatIsVisible_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // y = x² − 4 on x = 0 … 10.
    QTest::newRow("around the minimum") << 1.0 << 3.0 << -3.0 << 5.0;
    QTest::newRow("either order") << 3.0 << 1.0 << -3.0 << 5.0;
    QTest::newRow("one point") << 4.0 << 4.0 << 12.0 << 12.0;
    // No sample lies between 4.2 and 4.8, so the limits handed to fitXRange, -4 and 96, are used
    // instead of values from the curve.
    QTest::newRow("between points: the data's limits") << 4.2 << 4.8 << -4.0 << 96.0;
}

void tst_PlotView::fitXRangeFitsWhatIsVisible() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, low);
    QFETCH(double, high);
    quorvex::List<double> x(11, 0.0), y(11, 0.0);
    for (int k = 0; k <= 10; ++k) {
        x[k] = k;
        y[k] = k * k - 4.0;
    }
    PlotView v;
    v.setSize(600, 300);
    v.fitXRange(from, to, x, y, -4.0, 96.0);
    // The expected view goes through fitTo too, so the table holds bare data limits without
    // margins. The flat row 12 .. 12 thus becomes 7 .. 17 in both views.
    PlotView expected;
    expected.setSize(600, 300);
    expected.fitTo(std::min(from, to), std::max(from, to), low, high);
    QCOMPARE(v.xMin(), expected.xMin());
    QCOMPARE(v.xMax(), expected.xMax());
    QCOMPARE(v.yMin(), expected.yMin());
    QCOMPARE(v.yMax(), expected.yMax());
}

void tst_PlotView::scaleXKeepsTheRegion() {
    PlotView v;
    v.setSize(600, 300);
    v.setRange(1.0, 2.0, -1.0, 4.0);
    // Both x limits are multiplied, so 1 .. 2 becomes 500 .. 1000 and the same stretch of data
    // stays in view.
    v.scaleX(500.0);  // ppm to Hz at 500 MHz
    QCOMPARE(v.xMin(), 500.0);
    QCOMPARE(v.xMax(), 1000.0);
    QCOMPARE(v.yMin(), -1.0);
    QCOMPARE(v.yMax(), 4.0);
    QCOMPARE(v.xPerPixel(), 500.0 / 600.0);
}

void tst_PlotView::scaleKeepsAnchor_data() {
    // The fraction counts from the left edge, where x is largest: in the view 2 .. 8, 0 means x =
    // 8, 0.25 means 6.5 and 1 means 2.
    QTest::addColumn<double>("anchorFraction");
    QTest::addColumn<double>("m");
    QTest::newRow("left edge, widen") << 0.0 << 1.0;
    QTest::newRow("quarter, narrow") << 0.25 << -1.5;
    QTest::newRow("middle, widen") << 0.5 << 1.5;
    QTest::newRow("right edge, narrow") << 1.0 << -0.5;
}

void tst_PlotView::scaleKeepsAnchor() {
    QFETCH(double, anchorFraction);
    QFETCH(double, m);
    PlotView v = makeView(2, 8, -0.2, 1.1);
    const double anchorPx = anchorFraction * v.width();
    const double before = v.invTransform(anchorPx, 0).x();
    v.scale(m, 0.0, anchorFraction, 10.0);
    // The span changes by twice m. With m = -1.5 at a quarter it falls from 6 to 3 and the limits
    // become 4.25 .. 7.25, which leaves 6.5 a quarter from the left.
    QCOMPARE(v.xSpan(), 6.0 + 2 * m);
    QCOMPARE_LT(std::fabs(v.invTransform(anchorPx, 0).x() - before), 1e-12);
}

void tst_PlotView::scaleKeepsZeroHeight() {
    PlotView v;
    v.setSize(600, 300);
    v.fitTo(0, 10, 0.0, 1.0);
    // The fit gives y -0.2 .. 1.1, so zero sits at 1.1 / 1.3 of the height, near row 253.8. When
    // yMax drops to 0.8, yMin must shrink in proportion, to about -0.145, for that row to hold.
    const double zeroRow = v.transform(5, 0).y();
    v.scale(0.0, 0.3, 0.5, 10.0);
    QCOMPARE(v.yMax(), 0.8);
    QCOMPARE_LT(std::fabs(v.transform(5, 0).y() - zeroRow), 1e-9);
}

void tst_PlotView::scaleRefusesSpan_data() {
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("expectedSpan");
    // Span 6 over data 10 wide.
    QTest::newRow("just below the data width") << 1.99 << 9.98;
    // The new span would be 6 + 2m. Reaching 10 is already refused and leaves 6, while 9.98 from m
    // = 1.99 passes.
    QTest::newRow("reaching the data width") << 2.0 << 6.0;
    QTest::newRow("beyond the data width") << 5.0 << 6.0;
    QTest::newRow("narrowing stays positive") << -2.5 << 1.0;
    // A span of zero cannot be mapped to pixels and a negative one would swap the limits, so both
    // steps leave the x range as it was.
    QTest::newRow("narrowing to zero") << -3.0 << 6.0;
    QTest::newRow("narrowing past zero") << -4.0 << 6.0;
}

void tst_PlotView::scaleRefusesSpan() {
    QFETCH(double, m);
    QFETCH(double, expectedSpan);
    PlotView v = makeView(2, 8, -0.2, 1.1);
    v.scale(m, 0.13, 0.5, 10.0);
    QVERIFY2(std::fabs(v.xSpan() - expectedSpan) < 1e-12, qPrintable(QString::number(v.xSpan())));
    QCOMPARE_GT(v.xMax(), v.xMin());
    // The y part of the step still applies.
    QCOMPARE(v.yMax(), 1.1 - 0.13);
}

void tst_PlotView::scaleRefusesFlatHeight() {
    PlotView v = makeView(2, 8, -0.2, 1.1);
    v.scale(0.0, 2.0, 0.5, 10.0);  // would move yMax below yMin
    // Both limits have to stay, not just yMax, because an accepted y step moves yMin along to hold
    // the zero row.
    QCOMPARE(v.yMin(), -0.2);
    QCOMPARE(v.yMax(), 1.1);
}

void tst_PlotView::scaleStopsAtMinimumSpan_data() {
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("minSpan");
    QTest::addColumn<double>("expectedSpan");
    // Span 6 over data 10 wide.
    QTest::newRow("narrowing to the minimum") << -2.0 << 2.0 << 2.0;
    // The minimum itself is allowed, 6 - 4 = 2, but a minimum of 2.5 refuses the whole step
    // instead of stopping at 2.5.
    QTest::newRow("narrowing past the minimum") << -2.0 << 2.5 << 6.0;
    QTest::newRow("narrowing from below the minimum") << -0.5 << 8.0 << 6.0;
    // A view already below the minimum may still widen, here from 6 to 7 with a minimum of 8;
    // refusing that would trap it there.
    QTest::newRow("widening from below the minimum") << 0.5 << 8.0 << 7.0;
}

void tst_PlotView::scaleStopsAtMinimumSpan() {
    QFETCH(double, m);
    QFETCH(double, minSpan);
    QFETCH(double, expectedSpan);
    PlotView v = makeView(2, 8, -0.2, 1.1);
    v.scale(m, 0.13, 0.25, 10.0, minSpan);
    QVERIFY2(std::fabs(v.xSpan() - expectedSpan) < 1e-12, qPrintable(QString::number(v.xSpan())));
    QCOMPARE(v.yMax(), 1.1 - 0.13);
}

void tst_PlotView::shiftStopsHalfBeyondData_data() {
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    // View 2..6 over data 0..10: at most 2 of it may lie beyond either end.
    QTest::newRow("small shift") << 1.0 << 1.0 << 5.0;
    QTest::newRow("far to low x") << 50.0 << -2.0 << 2.0;
    QTest::newRow("far to high x") << -50.0 << 8.0 << 12.0;
}

void tst_PlotView::shiftStopsHalfBeyondData() {
    QFETCH(double, m);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    PlotView v = makeView(2, 6, -0.2, 1.1);
    // A positive m lowers x. shift is given no data limits, so keepHalfOver has to run after it:
    // 50 takes the view to -48 .. -44, which is then brought back to -2 .. 2 with its span intact.
    v.shift(m);
    v.keepHalfOver(0.0, 10.0);
    QCOMPARE(v.xMin(), xMin);
    QCOMPARE(v.xMax(), xMax);
    QCOMPARE(v.yMin(), -0.2);
    QCOMPARE(v.yMax(), 1.1);
}

void tst_PlotView::zoomXAbout_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("minSpan");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    // View 2..8 over data 10 wide.
    QTest::newRow("in about the middle") << 5.0 << 0.5 << 0.0 << 3.5 << 6.5;
    QTest::newRow("in about the left edge") << 8.0 << 0.5 << 0.0 << 5.0 << 8.0;
    // Each limit's distance from x is multiplied by the factor: 3.5 - 1.5 * 1.5 = 1.25 and 3.5 +
    // 4.5 * 1.5 = 10.25.
    QTest::newRow("out about a quarter") << 3.5 << 1.5 << 0.0 << 1.25 << 10.25;
    // Unlike scale, which refuses a step that reaches the data width, this zoom stops at it: a
    // span of 24 is cut to 10 about x = 5.
    QTest::newRow("out capped at the data width") << 5.0 << 4.0 << 0.0 << 0.0 << 10.0;
    QTest::newRow("in to the minimum") << 5.0 << 0.5 << 3.0 << 3.5 << 6.5;
    QTest::newRow("in past the minimum: refused") << 5.0 << 0.5 << 3.5 << 2.0 << 8.0;
    QTest::newRow("zero factor: refused") << 5.0 << 0.0 << 0.0 << 2.0 << 8.0;
    QTest::newRow("negative factor: refused") << 5.0 << -1.0 << 0.0 << 2.0 << 8.0;
}

void tst_PlotView::zoomXAbout() {
    QFETCH(double, x);
    QFETCH(double, factor);
    QFETCH(double, minSpan);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    PlotView v = makeView(2, 8, -0.2, 1.1);
    v.zoomXAbout(x, factor, 10.0, minSpan);
    // QCOMPARE allows doubles a relative error, which leaves no room for rounding when the
    // expected limit is 0, as in the capped row; hence the fixed tolerance.
    QVERIFY2(std::fabs(v.xMin() - xMin) < 1e-12 && std::fabs(v.xMax() - xMax) < 1e-12,
             qPrintable(QStringLiteral("x %1 .. %2").arg(v.xMin()).arg(v.xMax())));
    QCOMPARE(v.yMin(), -0.2);
    QCOMPARE(v.yMax(), 1.1);
}

void tst_PlotView::zoomYAboutKeepsRow_data() {
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("ySpan");
    // View y -1..4, 5 high.
    QTest::newRow("in about zero") << 0.0 << 0.5 << 2.5;
    QTest::newRow("out about the top") << 4.0 << 2.0 << 10.0;
    QTest::newRow("zero factor: refused") << 1.0 << 0.0 << 5.0;
}

void tst_PlotView::zoomYAboutKeepsRow() {
    QFETCH(double, y);
    QFETCH(double, factor);
    QFETCH(double, ySpan);
    PlotView v = makeView(2, 12, -1, 4);
    // For y = 0 the row is 4 / 5 * 300 = 240. Halving the height about it gives -0.5 .. 2, and 2 /
    // 2.5 * 300 is 240 again.
    const double row = v.transform(5, y).y();
    v.zoomYAbout(y, factor);
    QCOMPARE_LT(std::fabs(v.ySpan() - ySpan), 1e-12);
    QCOMPARE_LT(std::fabs(v.transform(5, y).y() - row), 1e-9);
    QCOMPARE(v.xMin(), 2.0);
    QCOMPARE(v.xMax(), 12.0);
}

void tst_PlotView::zoomToBox_data() {
    QTest::addColumn<QRectF>("corners");  // (x0, y0) and (x0 + w, y0 + h), w and h may be negative
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QRectF>("view");  // xMin, yMin, xSpan, ySpan afterwards
    QTest::newRow("ordered") << QRectF(3, 0, 2, 0.5) << true << QRectF(3, 0, 2, 0.5);
    QTest::newRow("dragged up and left") << QRectF(5, 0.5, -2, -0.5) << true << QRectF(3, 0, 2, 0.5);
    QTest::newRow("narrower than the minimum") << QRectF(3, 0, 0.5, 0.5) << false << QRectF(2, -0.2, 6, 1.3);
    QTest::newRow("no height") << QRectF(3, 0.2, 2, 0) << false << QRectF(2, -0.2, 6, 1.3);
}

void tst_PlotView::zoomToBox() {
    QFETCH(QRectF, corners);
    QFETCH(bool, changed);
    QFETCH(QRectF, view);
    PlotView v = makeView(2, 8, -0.2, 1.1);
    // The QRectF only carries four numbers and keeps negative sizes as given, so x + w is the
    // second corner even for a box dragged backwards. The minimum x span is 1.
    QCOMPARE(v.zoomToBox(corners.x(), corners.y(), corners.x() + corners.width(),
                         corners.y() + corners.height(), 1.0),
             changed);
    QVERIFY2(std::fabs(v.xMin() - view.x()) < 1e-12 && std::fabs(v.xSpan() - view.width()) < 1e-12 &&
                 std::fabs(v.yMin() - view.y()) < 1e-12 && std::fabs(v.ySpan() - view.height()) < 1e-12,
             qPrintable(QStringLiteral("x %1 + %2, y %3 + %4")
                            .arg(v.xMin())
                            .arg(v.xSpan())
                            .arg(v.yMin())
                            .arg(v.ySpan())));
}

void tst_PlotView::linesXRange_data() {
    QTest::addColumn<QList<double>>("y");  // at x = 0, 1, 2, ...
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // Threshold 0.1 of the largest |y|, margin 0.5 of the width, at least one spacing.
    QTest::newRow("one wide line") << QList<double>{0, 0.05, 0.5, 1, 1, 1, 0.5, 0.05, 0, 0, 0} << true << 0.0
                                   << 8.0;
    // Points 1 and 7 are the outermost above the threshold: width 6, margin 3, hence -2 .. 10. The
    // range may run past the data.
    QTest::newRow("two lines: both") << QList<double>{0, 1, 0, 0, 0, 0, 0, 0.2, 0} << true << -2.0 << 10.0;
    // Sizes count without sign: the largest is 2, so the threshold is 0.2. That keeps x = 3 .. 6
    // and drops the 0.1 between, and a margin of 1.5 gives 1.5 .. 7.5.
    QTest::newRow("a dip counts as a line")
        << QList<double>{0, 0, 0, -2, -1, 0.1, 0.3, 0} << true << 1.5 << 7.5;
    // Half of a zero width would leave an empty range, so the margin falls back to the spacing of
    // 1.
    QTest::newRow("one point: one spacing each way") << QList<double>{0, 0, 3, 0, 0} << true << 1.0 << 3.0;
    QTest::newRow("all zero") << QList<double>{0, 0, 0} << false << 0.0 << 0.0;
    QTest::newRow("one point only") << QList<double>{1} << false << 0.0 << 0.0;
}

void tst_PlotView::linesXRange() {
    QFETCH(QList<double>, y);
    QFETCH(bool, found);
    QFETCH(double, from);
    QFETCH(double, to);
    quorvex::List<double> xs(y.size(), 0.0), ys(y.size(), 0.0);
    for (int k = 0; k < y.size(); ++k) {
        xs[k] = k;
        ys[k] = y[k];
    }
    // The leading :: is needed because inside this class the plain name finds the test slot, not
    // the free function.
    const auto range = ::linesXRange(xs, ys, 0.1, 0.5);
    QCOMPARE(range.has_value(), found);
    // An empty optional must not be dereferenced, and the limits in these rows are mere fillers.
    if (!found) return;
    QVERIFY2(std::fabs(range->first - from) < 1e-12 && std::fabs(range->second - to) < 1e-12,
             qPrintable(QStringLiteral("%1 .. %2").arg(range->first).arg(range->second)));
}

QTEST_APPLESS_MAIN(tst_PlotView)
#include "tst_plotview.moc"
