#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTest>
#include <cmath>
#include <limits>

#include "plot/axislayout.h"
#include "plot/plotview.h"

// Tick spacing, tick values and the pixel layout of the plot's x axis.
class tst_AxisLayout : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void niceStepRounding_data();
    void niceStepRounding();
    void ticksOfZeroToTen();
    void zeroSnap_data();
    void zeroSnap();
    void unusableTicks_data();
    void unusableTicks();
    void layoutOfZeroToTen();
    void labelsAvoidUnitText_data();
    void labelsAvoidUnitText();
};

static PlotView makeView(double xMin, double xMax) {
    PlotView v;
    v.setSize(600, 300);
    v.setRange(xMin, xMax, -0.2, 1.1);
    return v;
}

static QStringList labelTexts(const AxisLayout& axis) {
    QStringList texts;
    for (const AxisLabel& l : axis.labels) texts << l.text;
    return texts;
}

void tst_AxisLayout::init() {
    QLocale::setDefault(QLocale::c());
}

void tst_AxisLayout::niceStepRounding_data() {
    QTest::addColumn<double>("wanted");
    QTest::addColumn<double>("expected");
    QTest::newRow("1 stays") << 1.3 << 1.0;
    QTest::newRow("2 stays") << 2.4 << 2.0;
    QTest::newRow("3 -> 2") << 3.2 << 2.0;
    QTest::newRow("4 -> 5") << 4.4 << 5.0;
    QTest::newRow("7 -> 5") << 0.7 << 0.5;
    QTest::newRow("8 -> 5") << 83.0 << 50.0;
    QTest::newRow("9 -> 10") << 0.0094 << 0.01;
    QTest::newRow("rounds up to next decade") << 9.7 << 10.0;
    QTest::newRow("Hz scale") << 960.0 << 1000.0;
}

void tst_AxisLayout::niceStepRounding() {
    QFETCH(double, wanted);
    QFETCH(double, expected);
    QCOMPARE(niceStep(wanted), expected);
}

void tst_AxisLayout::ticksOfZeroToTen() {
    const double step = niceStep(10.0 / 5);
    QCOMPARE(step, 2.0);
    QCOMPARE(majorTicks(0, 10, step), (QList<double>{0, 2, 4, 6, 8, 10, 12}));
}

void tst_AxisLayout::zeroSnap_data() {
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("zeroIndex");
    // Each starts on a multiple of step whose repeated sums miss 0 by ~1e-16.
    QTest::newRow("step 0.2") << -0.7 << 0.3 << 0.2 << 3;
    QTest::newRow("step 0.1") << -0.5 << 0.5 << 0.1 << 5;
    QTest::newRow("step 0.02, positive residue") << -0.5 << 0.1 << 0.02 << 25;
}

void tst_AxisLayout::zeroSnap() {
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, step);
    QFETCH(int, zeroIndex);
    const QList<double> ticks = majorTicks(xMin, xMax, step);
    QVERIFY(ticks.size() > zeroIndex);
    QCOMPARE(ticks[zeroIndex], 0.0);
    QVERIFY(!std::signbit(ticks[zeroIndex]));
    // Later ticks go on from the snapped value.
    QCOMPARE(ticks[zeroIndex + 1], step);
}

void tst_AxisLayout::unusableTicks_data() {
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("step");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero step") << 0.0 << 10.0 << 0.0;
    QTest::newRow("negative step") << 0.0 << 10.0 << -2.0;
    QTest::newRow("nan step") << 0.0 << 10.0 << std::nan("");
    QTest::newRow("infinite step") << 0.0 << 10.0 << inf;
    QTest::newRow("millions of ticks") << 0.0 << 1e6 << 1e-3;
    QTest::newRow("infinite view") << -inf << inf << 1.0;
}

void tst_AxisLayout::unusableTicks() {
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, step);
    QVERIFY(majorTicks(xMin, xMax, step).isEmpty());
}

void tst_AxisLayout::layoutOfZeroToTen() {
    const QFontMetrics fm(QGuiApplication::font());
    const AxisLayout axis = layoutAxis(makeView(0, 10), QStringLiteral("ppm"), fm, fm);
    QCOMPARE(axis.axisY, 300 - fm.height() - 9);
    QCOMPARE(axis.majorX, (QList<double>{600, 480, 360, 240, 120, 0, -120}));
    // Minor ticks every 0.4 (24 px): five before the first major tick, five from each.
    QCOMPARE(axis.minorX.size(), 5 + 7 * 5);
    QCOMPARE(axis.minorX[0], 600.0);
    QCOMPARE(axis.minorX[4], 696.0);
    QCOMPARE(axis.minorX[6], 576.0);
    const int unitWidth = fm.horizontalAdvance(QStringLiteral("ppm"));
    QCOMPARE(axis.unitBaseline, QPoint(600 - unitWidth - 4, 296));
    QCOMPARE(axis.unitRect.left(), 600 - unitWidth - 4);
    QCOMPARE(axis.unitRect.bottom(), 296);
    for (const AxisLabel& l : axis.labels) QCOMPARE(l.baseline.y(), 296);
}

void tst_AxisLayout::labelsAvoidUnitText_data() {
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<QStringList>("expected");
    // The tick at the right edge would run into "ppm"; one 100 px further left is clear.
    QTest::newRow("zero at the right edge") << 0.0 << 10.0 << QStringList{"2", "4", "6", "8", "10", "12"};
    QTest::newRow("zero 120 px inside") << -2.0 << 8.0 << QStringList{"0", "2", "4", "6", "8", "10"};
}

void tst_AxisLayout::labelsAvoidUnitText() {
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(QStringList, expected);
    const QFontMetrics fm(QGuiApplication::font());
    const AxisLayout axis = layoutAxis(makeView(xMin, xMax), QStringLiteral("ppm"), fm, fm);
    QCOMPARE(labelTexts(axis), expected);
    for (const AxisLabel& l : axis.labels)
        QVERIFY(l.baseline.x() + fm.horizontalAdvance(l.text) + 2 < axis.unitRect.left());
}

QTEST_MAIN(tst_AxisLayout)
#include "tst_axislayout.moc"
