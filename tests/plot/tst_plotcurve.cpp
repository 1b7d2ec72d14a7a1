/*
 * Checks how a view's abscissa range is turned into an index range, and how that range of points
 * is turned into a list of pixels. Most tests build an evenly spaced abscissa and a view, pass the
 * half-open range from curveRange to buildCurve, and examine the pixel list that comes back. The
 * reduced curve is held against a plain point-by-point one, both with and without a CurveSummary.
 * Nothing is shared between tests, so their order is free.
 */
#include <QTest>
#include <cmath>

#include <QMap>
#include <random>

#include "plot/curvesummary.h"
#include "plot/plotcurve.h"
#include "plot/plotview.h"
#include "quorvex/base/list.h"

// Which points of the spectrum are drawn, and the pixels they become.
class tst_PlotCurve : public QObject {
    Q_OBJECT

  private slots:
    void indexOfValue_data();
    void indexOfValue();
    void indexOfTooShort();
    void rangeAtEnds_data();
    void rangeAtEnds();
    void onePointPerPixel_data();
    void onePointPerPixel();
    void peakPixel();
    void reducedColumnsCoverEveryPoint_data();
    void reducedColumnsCoverEveryPoint();
};

// x[k] = k * 10 / n, as the simulation lays out its abscissa.
static quorvex::List<double> abscissa(int n, double width = 10.0) {
    // The last point lies one step short of width: with n = 1024 it is 10 * 1023 / 1024 =
    // 9.990234375, not 10. The list must have its size before the loop writes by index.
    quorvex::List<double> x;
    x.create(n);
    for (int k = 0; k < n; ++k) x[k] = k * width / n;
    return x;
}

static PlotView makeView(double xMin, double xMax, int w = 600) {
    PlotView v;
    v.setSize(w, 300);
    v.setRange(xMin, xMax, -0.2, 1.1);
    return v;
}

void tst_PlotCurve::indexOfValue_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 0.0 << 0;
    QTest::newRow("middle") << 5.0 << 512;
    // The step is 10 / 1024, so 5.003 falls at 512.3 and gives 512.
    QTest::newRow("between points truncates") << 5.003 << 512;
    QTest::newRow("below the data") << -3.0 << 0;
    QTest::newRow("last point clamps") << 10.0 * 1023 / 1024 << 1023;
    QTest::newRow("above the data") << 25.0 << 1023;
    QTest::newRow("nan") << std::nan("") << 0;
}

void tst_PlotCurve::indexOfValue() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(indexOf(abscissa(1024), value), expected);
}

void tst_PlotCurve::indexOfTooShort() {
    // With one point there is no spacing to divide by, and with none no point at all; both must
    // give 0.
    QCOMPARE(indexOf(abscissa(1), 3.0), 0);
    QCOMPARE(indexOf(quorvex::List<double>(), 3.0), 0);
}

void tst_PlotCurve::rangeAtEnds_data() {
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    const double xLast = 10.0 * 1023 / 1024;
    // The whole data: the point with the highest index is left out.
    QTest::newRow("whole data") << 0.0 << xLast << 0 << 1023;
    // 2.5 is index 256 and 7.5 is index 768, hence 256 - 2 and 768 + 2. The upper index is
    // exclusive, so 769 is the last one drawn.
    QTest::newRow("inside: two more each side") << 2.5 << 7.5 << 254 << 770;
    QTest::newRow("at the low end") << 0.0 << 5.0 << 0 << 514;
    QTest::newRow("three points in") << 30.0 / 1024 << 5.0 << 1 << 514;
    QTest::newRow("at the high end") << 5.0 << 11.0 << 510 << 1023;
    // Index 1022 + 2 = 1024 equals the number of points, the largest exclusive end that stays
    // within the list.
    QTest::newRow("near the high end") << 5.0 << 10.0 * 1022 / 1024 << 510 << 1024;
}

void tst_PlotCurve::rangeAtEnds() {
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(int, first);
    QFETCH(int, last);
    const quorvex::List<double> x = abscissa(1024);
    const quorvex::List<double> y(1024, 0.0);
    const IndexRange r = curveRange(x, y, makeView(xMin, xMax));
    QCOMPARE(r.first, first);
    QCOMPARE(r.last, last);
}

void tst_PlotCurve::onePointPerPixel_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("width");
    QTest::newRow("64K points, 600 px") << 65536 << 600;
    QTest::newRow("512K points, 100 px") << 524288 << 100;
}

void tst_PlotCurve::onePointPerPixel() {
    QFETCH(int, points);
    QFETCH(int, width);
    const quorvex::List<double> x = abscissa(points);
    quorvex::List<double> y(points, 0.0);
    for (int k = 0; k < points; ++k) y[k] = 0.5 + 0.01 * std::sin(x[k]);  // stays within one or two rows
    const PlotView view = makeView(0, 10, width);
    const IndexRange r = curveRange(x, y, view);
    const QList<QPoint> curve = buildCurve(x, y, r.first, r.last, view);
    // The bound depends on the width alone: 524288 points on 100 pixels may leave at most 303.
    QVERIFY2(curve.size() <= 3 * (width + 1), qPrintable(QString::number(curve.size())));
    for (qsizetype i = 1; i < curve.size(); ++i) QVERIFY(curve[i] != curve[i - 1]);
}

void tst_PlotCurve::peakPixel() {
    quorvex::List<double> x = abscissa(1024);
    quorvex::List<double> y(1024, 0.0);
    y[512] = 1.0;
    const PlotView view = makeView(0, 10, 640);  // 1/64 per pixel: exact x pixels
    // The abscissa runs leftwards on screen, so index 500, the first in the list, is the rightmost
    // pixel.
    const QList<QPoint> curve = buildCurve(x, y, 500, 520, view);
    // x: 640 - 5 * 64 = 320; y: 300 - 1.2 / (1.3 / 300) = 23.08, truncated.
    QVERIFY(curve.contains(QPoint(320, 23)));
    // x[500] = 4.8828125 lies at 327.5, the baseline at 253.8.
    QCOMPARE(curve.front(), QPoint(327, 253));
}

// Per pixel column, the rows the curve touches there: joining a column's
// points one by one or through its extremes paints the same span.
static QMap<int, QPair<int, int>> columnSpans(const QList<QPoint>& curve) {
    QMap<int, QPair<int, int>> spans;
    for (const QPoint& p : curve) {
        auto it = spans.find(p.x());
        if (it == spans.end())
            spans.insert(p.x(), {p.y(), p.y()});
        else
            *it = {std::min(it->first, p.y()), std::max(it->second, p.y())};
    }
    return spans;
}

void tst_PlotCurve::reducedColumnsCoverEveryPoint_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::newRow("many points per column") << 200000 << 0.0 << 10.0;
    // 0.3 over 300 pixels is 0.001 a pixel against a step of 0.0005, so about two points share a
    // column; the row above has about 667.
    QTest::newRow("zoomed: few per column") << 20000 << 4.0 << 4.3;
    QTest::newRow("ragged blocks") << 12345 << 1.3 << 7.9;
}

void tst_PlotCurve::reducedColumnsCoverEveryPoint() {
    QFETCH(int, points);
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    const quorvex::List<double> x = abscissa(points);
    quorvex::List<double> y(points, 0.0);
    // The fixed seed gives the same noise on every run. The noise stays below 0.1 and the peak at
    // 4.1 adds at most 1, which keeps the curve under the view's top of 1.1.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> noise(0.0, 1.0);
    for (int k = 0; k < points; ++k) y[k] = 0.1 * noise(rng) + std::exp(-50.0 * (x[k] - 4.1) * (x[k] - 4.1));
    const PlotView view = makeView(xMin, xMax, 300);
    const IndexRange r = curveRange(x, y, view);

    QList<QPoint> everyPoint;  // each point's pixel, as the plain curve has it
    for (int k = r.first; k < r.last; ++k) {
        const QPointF p = view.transform(x[k], y[k]);
        const QPoint pixel(truncToInt(p.x()), truncToInt(p.y()));
        if (everyPoint.isEmpty() || everyPoint.back() != pixel) everyPoint.append(pixel);
    }
    CurveSummary summary;
    summary.rebuild(y, 0);
    const QList<QPoint> reduced = buildCurve(x, y, r.first, r.last, view);
    // The summary may only change how the extremes are found, so the lists must match pixel for
    // pixel.
    QCOMPARE(buildCurve(x, y, r.first, r.last, view, &summary), reduced);
    // Column spans say nothing about order, so the two ends are compared separately.
    QCOMPARE(reduced.front(), everyPoint.front());
    QCOMPARE(reduced.back(), everyPoint.back());
    QCOMPARE(columnSpans(reduced), columnSpans(everyPoint));
    QCOMPARE_LE(reduced.size(), 4 * (300 + 6));
}

QTEST_APPLESS_MAIN(tst_PlotCurve)
#include "tst_plotcurve.moc"
