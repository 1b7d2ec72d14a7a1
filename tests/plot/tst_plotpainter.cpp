#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "lorentzianstore.h"
#include "plot/plotpainter.h"
#include "plot/plotview.h"

// The widget-free painting: what it draws for given decorations.
class tst_PlotPainter : public QObject {
    Q_OBJECT

  private slots:
    void markersOnOneColumnShareOneLabel_data();
    void markersOnOneColumnShareOneLabel();
    void nothingWithoutPoints();
    void nearLabelsShareOne_data();
    void nearLabelsShareOne();
    void curveFollowsDevicePixels();
    void residualIsTraceLessScaledCurve_data();
    void residualIsTraceLessScaledCurve();
    void tracesRangesAsDrawn();

  private:
    static QImage paint(const DataStore& store, const PlotDecorations& decorations);
};

// Every decoration there is, for a store that cannot show them.
PlotDecorations everything() {
    PlotDecorations decorations;
    decorations.xUnits = QStringLiteral("ppm");
    decorations.markers = {{4.0, QStringLiteral("A")}};
    decorations.note = QStringLiteral("note");
    decorations.highlightedPpm = {4.0};
    decorations.traces = {PlotTrace{{1.0, 2.0}, {1.0, 1.0}, Qt::gray, 1.0, true}};
    return decorations;
}

QImage tst_PlotPainter::paint(const DataStore& store, const PlotDecorations& decorations) {
    PlotView view;
    view.setSize(640, 360);
    view.fitTo(0.0, 10.0, 0.0, 1.0);
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawPlot(&painter, view, store, decorations, QFontMetrics(QApplication::font()));
    return image;
}

void tst_PlotPainter::markersOnOneColumnShareOneLabel_data() {
    QTest::addColumn<QList<PlotMarker>>("markers");
    QTest::addColumn<QList<PlotMarker>>("asDrawn");
    const QString a1 = QStringLiteral("a1"), a2 = QStringLiteral("a2"), a3 = QStringLiteral("a3");
    QTest::newRow("three equivalent spins")
        << QList<PlotMarker>{{4.0, a1}, {4.0, a2}, {4.0, a3}} << QList<PlotMarker>{{4.0, "a1, a2, a3"}};
    // 10 ppm over 640 pixels: 0.0001 ppm is far less than a pixel.
    QTest::newRow("within one pixel")
        << QList<PlotMarker>{{4.0, a1}, {3.9999, a2}} << QList<PlotMarker>{{4.0, "a1, a2"}};
    QTest::newRow("apart stay apart")
        << QList<PlotMarker>{{4.0, a1}, {6.0, a2}} << QList<PlotMarker>{{4.0, a1}, {6.0, a2}};
    QTest::newRow("an unnamed one adds no name")
        << QList<PlotMarker>{{4.0, a1}, {4.0, QString()}} << QList<PlotMarker>{{4.0, a1}};
}

void tst_PlotPainter::markersOnOneColumnShareOneLabel() {
    QFETCH(QList<PlotMarker>, markers);
    QFETCH(QList<PlotMarker>, asDrawn);
    DataStore store;
    fillLorentzian(store);
    PlotDecorations given, expected;
    given.xUnits = expected.xUnits = QStringLiteral("ppm");
    given.markers = markers;
    expected.markers = asDrawn;
    QCOMPARE(paint(store, given), paint(store, expected));
}

void tst_PlotPainter::nothingWithoutPoints() {
    DataStore store;
    QImage blank(640, 360, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QCOMPARE(paint(store, everything()), blank);
}

void tst_PlotPainter::nearLabelsShareOne_data() {
    QTest::addColumn<QList<double>>("px");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<double>("areaWidth");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("apart") << QList<double>{100, 300} << QStringList{"A", "B"} << 640.0
                           << QStringList{"A", "B"};
    QTest::newRow("a few pixels apart")
        << QList<double>{300, 303} << QStringList{"A", "B"} << 640.0 << QStringList{"A, B"};
    QTest::newRow("table order, not axis order")
        << QList<double>{303, 300, 301} << QStringList{"a1", "a2", "a3"} << 640.0
        << QStringList{"a1, a2, a3"};
    QTest::newRow("a widened label reaches the one before")
        << QList<double>{280, 300, 302, 304} << QStringList{"CH", "A", "B", "C"} << 640.0
        << QStringList{"CH, A, B, C"};
    QTest::newRow("unnamed take no room")
        << QList<double>{300, 302} << QStringList{"A", ""} << 640.0 << QStringList{"A"};
    // seven-spins.json zoomed until its c and a groups sit on the edges:
    // centred, "c1, c2" lost its first half and "a1, a2, a3" its last.
    QTest::newRow("a pair on the left edge")
        << QList<double>{0, 0, 400} << QStringList{"c1", "c2", "b1"} << 640.0 << QStringList{"c1, c2", "b1"};
    QTest::newRow("a group on the right edge")
        << QList<double>{200, 639.5, 639.5, 639.5} << QStringList{"b1", "a1", "a2", "a3"} << 640.0
        << QStringList{"b1", "a1, a2, a3"};
    QTest::newRow("one near an edge") << QList<double>{2} << QStringList{"a1"} << 640.0 << QStringList{"a1"};
    QTest::newRow("moved inward onto its neighbour")
        << QList<double>{1, 30} << QStringList{"methylene", "B"} << 640.0 << QStringList{"methylene, B"};
    QTest::newRow("outside the area: no line, no label")
        << QList<double>{-3, 100, 645} << QStringList{"c1", "b1", "a1"} << 640.0 << QStringList{"b1"};
}

// Besides the texts: no two labels overlap, every one lies whole inside the
// area and spans the markers it names.
void tst_PlotPainter::nearLabelsShareOne() {
    QFETCH(QList<double>, px);
    QFETCH(QStringList, names);
    QFETCH(double, areaWidth);
    QFETCH(QStringList, texts);
    const QFontMetrics metrics(QApplication::font());
    const QList<MarkerLabel> labels = markerLabels(px, names, metrics, areaWidth);
    QStringList got;
    for (const MarkerLabel& label : labels) got << label.text;
    QCOMPARE(got, texts);
    auto left = [&](const MarkerLabel& l) { return l.x - metrics.horizontalAdvance(l.text) / 2.0; };
    auto right = [&](const MarkerLabel& l) { return l.x + metrics.horizontalAdvance(l.text) / 2.0; };
    for (qsizetype i = 1; i < labels.size(); ++i) QVERIFY(right(labels[i - 1]) < left(labels[i]));
    for (const MarkerLabel& label : labels) {
        QVERIFY2(
            left(label) >= 0.0 && right(label) <= areaWidth,
            qPrintable(
                QStringLiteral("\"%1\" from %2 to %3").arg(label.text).arg(left(label)).arg(right(label))));
        const QStringList parts = label.text.split(QStringLiteral(", "));
        for (qsizetype i = 0; i < px.size(); ++i)
            if (parts.contains(names[i]))
                QVERIFY2(px[i] >= left(label) && px[i] <= right(label),
                         qPrintable(QStringLiteral("%1 at %2 is not under \"%3\"")
                                        .arg(names[i])
                                        .arg(px[i])
                                        .arg(label.text)));
    }
}

// On an image of device pixel ratio 2 (a high-density screen) a gentle ramp
// climbing 20 device rows climbs them one at a time: reduced to logical
// pixels it would climb in steps of two, every odd row passed in a column.
void tst_PlotPainter::curveFollowsDevicePixels() {
    constexpr int kRiseRows = 20;   // device rows the ramp climbs
    constexpr int kMinColumns = 4;  // a row the ramp runs along, not one it jumps over
    DataStore store;
    fillLorentzian(store, 4096);
    for (int k = 0; k < store.np; ++k) store.yvector[k] = double(k) / store.np;
    store.parameters = quorvex::Matrix<double>();
    PlotView view;
    view.setSize(320, 180);
    view.setRange(0.0, 10.0, -8.0, 10.0);  // 10 logical pixels per unit of intensity
    QImage image(640, 360, QImage::Format_RGB32);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        drawPlot(&painter, view, store, PlotDecorations{}, QFontMetrics(QApplication::font()));
    }
    QMap<int, int> columnsOnRow;  // top row of the curve -> columns where it is
    for (int x = 40; x < 600; ++x)
        for (int y = 150; y < 230; ++y)
            if (qBlue(image.pixel(x, y)) > 160 && qRed(image.pixel(x, y)) < 100) {
                ++columnsOnRow[y];
                break;
            }
    int rowsRunAlong = 0;
    for (int columns : columnsOnRow) rowsRunAlong += columns >= kMinColumns;
    QVERIFY2(rowsRunAlong >= kRiseRows - 2,
             qPrintable(QStringLiteral("%1 rows run along").arg(rowsRunAlong)));
}

namespace {

// A measurement on the store's own points from -5 to 15 ppm (the store covers
// 0 to 10): `scale` times the Lorentzian line plus an impurity of height
// `impurity` at 8 ppm that the simulation lacks.
PlotTrace measuredOnStorePoints(const DataStore& store, double scale, double impurity) {
    PlotTrace trace;
    const double step = store.xvector[1] - store.xvector[0];
    for (int k = -512; k < store.np + 512; ++k) {
        const double x = k * step, line = (x - 5.0) / 0.05, bump = (x - 8.0) / 0.05;
        trace.ppm.push_back(x);
        trace.y.push_back(scale / (1.0 + line * line) + impurity / (1.0 + bump * bump));
    }
    return trace;
}

}  // namespace

// On the store's own points no interpolation enters: the least-squares scale
// a of the curve to the trace is Σ c·t / Σ c² over the view, and the residual
// is t − a·c there, nothing beyond the simulated window.
void tst_PlotPainter::residualIsTraceLessScaledCurve_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("impurity");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<double>("viewFrom");
    QTest::addColumn<double>("viewTo");
    QTest::newRow("the simulation, halved: nothing left") << 0.5 << 0.0 << true << 0.0 << 10.0;
    QTest::newRow("an impurity the simulation lacks") << 0.5 << 0.3 << true << 0.0 << 10.0;
    QTest::newRow("scaled over the view only") << 2.0 << 0.3 << true << 3.0 << 7.0;
    QTest::newRow("unmatched: the curve as it is") << 0.5 << 0.3 << false << 0.0 << 10.0;
}

void tst_PlotPainter::residualIsTraceLessScaledCurve() {
    constexpr double kTolerance = 1e-12;  // relative to the line's height; sums of 1024 terms
    QFETCH(double, scale);
    QFETCH(double, impurity);
    QFETCH(bool, matched);
    QFETCH(double, viewFrom);
    QFETCH(double, viewTo);
    DataStore store;
    fillLorentzian(store);
    PlotTrace trace = measuredOnStorePoints(store, scale, impurity);
    trace.matchCurveInView = matched;
    PlotView view;
    view.setSize(640, 360);
    view.setRange(viewFrom, viewTo, 0.0, 1.0);

    double curveTrace = 0.0, curveCurve = 0.0;
    for (int k = 0; k < store.np; ++k)
        if (store.xvector[k] >= viewFrom && store.xvector[k] <= viewTo) {
            curveTrace += store.yvector[k] * trace.y[k + 512];
            curveCurve += store.yvector[k] * store.yvector[k];
        }
    const double a = matched ? curveTrace / curveCurve : 1.0;
    if (matched && impurity == 0.0) QCOMPARE_LT(std::fabs(a - scale), kTolerance);

    const PlotTrace residual = residualTrace(trace, store, view);
    QCOMPARE(residual.ppm.size(), std::size_t(store.np));
    QCOMPARE(residual.ppm.front(), store.xvector[0]);
    QCOMPARE(residual.ppm.back(), store.xvector[store.np - 1]);
    for (int k = 0; k < store.np; ++k) {
        const double expected = trace.y[k + 512] - a * store.yvector[k];
        QVERIFY2(
            std::fabs(residual.y[k] - expected) < kTolerance * scale,
            qPrintable(QStringLiteral("point %1: %2, expected %3").arg(k).arg(residual.y[k]).arg(expected)));
    }
}

// The extent a plot is fitted to: the trace's whole abscissa in the store's
// units, its intensity lifted by whole heights of the curve, its residual's
// zero a fifth of that height under the baseline.
void tst_PlotPainter::tracesRangesAsDrawn() {
    constexpr double kTolerance = 1e-9;
    DataStore store;
    fillLorentzian(store);
    PlotTrace trace = measuredOnStorePoints(store, 0.5, 0.0);
    trace.matchCurveInView = true;
    PlotView view;
    view.setSize(640, 360);
    view.setRange(-5.0, 15.0, 0.0, 1.0);

    const auto x = tracesXRange({trace}, store);
    QVERIFY(x);
    QCOMPARE(x->first, trace.ppm.front());
    QCOMPARE(x->second, trace.ppm.back());
    store.units = 1;  // Hz at 400 MHz
    QCOMPARE(tracesXRange({trace}, store)->second, 400.0 * trace.ppm.back());
    store.units = 0;
    QVERIFY(!tracesXRange({}, store));

    trace.lift = 1.0;
    trace.withResidual = true;
    const auto y = tracesYRange({trace}, store, view);
    QVERIFY(y);
    QVERIFY2(std::fabs(y->second - 2.0) < kTolerance, qPrintable(QString::number(y->second)));
    QVERIFY2(std::fabs(y->first + 0.2) < kTolerance, qPrintable(QString::number(y->first)));
    view.setRange(11.0, 15.0, 0.0, 1.0);  // measured only: no residual, the lifted baseline
    QCOMPARE_LT(std::fabs(tracesYRange({trace}, store, view)->first - 1.0), 1e-3);
}

QTEST_MAIN(tst_PlotPainter)
#include "tst_plotpainter.moc"
