/*
 * Checks the x axis of the plot in the order in which it is built: a step is chosen from the
 * visible range, ticks are laid on multiples of it, the ticks become label texts, and layoutAxis
 * turns it all into pixels. The early tests call niceStep, majorTicks, tickStep and tickLabels
 * directly with fixed numbers, and the later ones lay out a 600 by 300 view. Larger x lies further
 * left, so pixel positions fall as tick values rise. Expected positions that depend on text size
 * are computed from the same font metrics that the layout receives.
 */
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
    // Qt Test runs init before each test function and each of its data rows. A slot ending in
    // _data is not a test; it supplies the rows for the slot of the same name.
    void init();
    void niceStepRounding_data();
    void niceStepRounding();
    void ticksOfZeroToTen();
    void zeroSnap_data();
    void zeroSnap();
    void unusableTicks_data();
    void unusableTicks();
    void tickStepFloor_data();
    void tickStepFloor();
    void labelDigits_data();
    void labelDigits();
    void labelsDifferAtAnySpanAndPosition();
    void layoutOfZeroToTen();
    void labelsAvoidUnitText_data();
    void labelsAvoidUnitText();
};

// With a span of 10 the 600 px width gives 60 px per unit, the scale behind the pixel numbers in
// the tests below.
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
    // The expected labels use a decimal point and no digit grouping, so the default locale must
    // not come from the machine the test runs on.
    QLocale::setDefault(QLocale::c());
}

// The digits in the row names are the leading part of the wanted step, rounded: 83 is 8.3 tens,
// hence 8, and gives 5 tens. The choice is not the nearest of 1, 2, 5 and 10, since 8.3 lies
// closer to 10.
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
    // The ticks run one step past the end of the range, here to 12. Tests below count on this
    // extra tick.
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
    QCOMPARE_GT(ticks.size(), zeroIndex);
    // QCOMPARE allows doubles a relative error, which amounts to nothing against 0, so a residue
    // of 1e-16 fails here.
    QCOMPARE(ticks[zeroIndex], 0.0);
    // Negative zero equals 0.0 and passes the comparison above, but could be printed as "-0".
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
    // Comparisons with NaN are false, so a test such as step <= 0 alone would let it through.
    QTest::newRow("nan step") << 0.0 << 10.0 << std::nan("");
    QTest::newRow("infinite step") << 0.0 << 10.0 << inf;
    // This range would hold a thousand million ticks; the answer is an empty list, not a shortened
    // one.
    QTest::newRow("millions of ticks") << 0.0 << 1e6 << 1e-3;
    QTest::newRow("infinite view") << -inf << inf << 1.0;
    // Doubles near 1e20 lie 16384 apart, so adding a step of 1 to a tick there would leave it
    // unchanged.
    QTest::newRow("multiples beyond exact whole numbers") << 1e20 << 1e20 + 1e5 << 1.0;
}

void tst_AxisLayout::unusableTicks() {
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, step);
    QVERIFY(majorTicks(xMin, xMax, step).isEmpty());
}

void tst_AxisLayout::tickStepFloor_data() {
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<double>("step");
    // The first four rows agree with niceStep of a fifth of the span: 6000 / 5 = 1200 gives 1000.
    // In the others a fifth of the span is too fine for doubles of that size, and the step is
    // raised.
    QTest::newRow("0 to 10") << 0.0 << 10.0 << 2.0;
    QTest::newRow("Hz") << 0.0 << 6000.0 << 1000.0;
    QTest::newRow("0.0005 at 3.6") << 3.6 << 3.6005 << 1e-4;
    QTest::newRow("1e-9 at 1.5") << 1.5 << 1.500000001 << 2e-10;
    // Doubles near 1e15 lie 0.125 apart: finer ticks would print alike.
    QTest::newRow("0.5 at 1e15") << 1e15 << 1e15 + 0.5 << 1.0;
    QTest::newRow("one double apart at 1e15") << 1e15 << 1e15 + 0.125 << 1.0;
    // A fifth of this span is about 2e-16, roughly the distance between neighbouring doubles at 1.
    QTest::newRow("1e-15 at 1") << 1.0 << 1.0 + 1e-15 << 1e-15;
}

void tst_AxisLayout::tickStepFloor() {
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(double, step);
    QCOMPARE(tickStep(xMin, xMax), step);
}

void tst_AxisLayout::labelDigits_data() {
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("whole numbers") << 0.0 << 10.0 << QStringList{"0", "2", "4", "6", "8", "10", "12"};
    QTest::newRow("Hz") << 0.0 << 6000.0
                        << QStringList{"0", "1000", "2000", "3000", "4000", "5000", "6000", "7000"};
    QTest::newRow("halves drop their zeros")
        << 0.0 << 2.5 << QStringList{"0", "0.5", "1", "1.5", "2", "2.5", "3"};
    // Sums of 0.1 would print as 0.30000000000000004.
    QTest::newRow("tenths around zero")
        << -0.35 << 0.2 << QStringList{"-0.3", "-0.2", "-0.1", "0", "0.1", "0.2", "0.3"};
    QTest::newRow("step 1e-4 at 3.6")
        << 3.6 << 3.6005 << QStringList{"3.6", "3.6001", "3.6002", "3.6003", "3.6004", "3.6005", "3.6006"};
    // A fifth of the span is 0.6, yet the step is 1: the floor applies here as well.
    QTest::newRow("whole numbers at 1e15")
        << 1e15 << 1e15 + 3
        << QStringList{"1000000000000000", "1000000000000001", "1000000000000002", "1000000000000003",
                       "1000000000000004"};
    // Size alone does not make ticks unusable. With a step of 2e299 these are the multiples 5 to
    // 11, whereas 1e20 with a step of 1 is refused above.
    QTest::newRow("exponent form far out")
        << 1e300 << 2e300
        << QStringList{"1e+300", "1.2e+300", "1.4e+300", "1.6e+300", "1.8e+300", "2e+300", "2.2e+300"};
    QTest::newRow("exponent form near zero")
        << 1e-9 << 3e-9 << QStringList{"1e-09", "1.5e-09", "2e-09", "2.5e-09", "3e-09", "3.5e-09"};
}

void tst_AxisLayout::labelDigits() {
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(QStringList, expected);
    const double step = tickStep(xMin, xMax);
    QCOMPARE(tickLabels(majorTicks(xMin, xMax, step), step), expected);
}

// Views from wider than the data down to a single double of span, at
// positions up to 1e15: the labels name their ticks, and no two neighbours
// read alike. Run under UBSan this also covers the pixel arithmetic.
void tst_AxisLayout::labelsDifferAtAnySpanAndPosition() {
    const QFontMetrics fm(QGuiApplication::font());
    const double inf = std::numeric_limits<double>::infinity();
    for (double position : {0.0, 3.6, -7.25, 6000.0, 1e6, -1e9, 1e12, 999999999999999.9, 1e15, -1e15}) {
        // Dividing by 3.7 gives 30 spans for each position, with leading digits that differ from
        // one to the next, so the step rounding meets many cases.
        for (double span = 1e4; span > 1e-13; span /= 3.7) {
            const double xMin = position - span / 2;
            // At 1e15 a small span vanishes in rounding and both ends become the same double.
            // Taking at least the next double above xMin keeps the range from being empty.
            const double xMax = std::max(position + span / 2, std::nextafter(xMin, inf));
            // 17 significant digits identify each double exactly, so a failing view can be set up
            // again from the message.
            const QString where = QStringLiteral("%1 .. %2").arg(xMin, 0, 'g', 17).arg(xMax, 0, 'g', 17);
            const double step = tickStep(xMin, xMax);
            const QList<double> ticks = majorTicks(xMin, xMax, step);
            const QStringList labels = tickLabels(ticks, step);
            QVERIFY2(!ticks.isEmpty() && ticks.size() <= 13, qPrintable(where));
            for (int t = 0; t < ticks.size(); ++t) {
                // Read back as a number, a label may be off by half a step at most; further off it
                // would be nearer to a neighbouring tick.
                QVERIFY2(std::fabs(labels[t].toDouble() - ticks[t]) <= step / 2,
                         qPrintable(where + QStringLiteral(": ") + labels[t]));
                if (t > 0)
                    QVERIFY2(labels[t] != labels[t - 1],
                             qPrintable(where + QStringLiteral(": ") + labels[t]));
            }
            const AxisLayout axis = layoutAxis(makeView(xMin, xMax), QStringLiteral("ppm"), fm, fm);
            // There may be fewer labels than ticks, because ticks off the plot or too close to the
            // unit text get none.
            QVERIFY2(axis.labels.size() <= ticks.size(), qPrintable(where));
        }
    }
}

void tst_AxisLayout::layoutOfZeroToTen() {
    const QFontMetrics fm(QGuiApplication::font());
    const AxisLayout axis = layoutAxis(makeView(0, 10), QStringLiteral("ppm"), fm, fm);
    QCOMPARE(axis.axisY, 300 - fm.height() - 9);
    // At 60 px per unit a step of 2 is 120 px. Tick 0 sits on the right edge at 600, 10 on the
    // left edge at 0, and the extra tick 12 at -120, outside the plot.
    QCOMPARE(axis.majorX, (QList<double>{600, 480, 360, 240, 120, 0, -120}));
    // Minor ticks every 0.4 (24 px): five before the first major tick, five from each.
    QCOMPARE(axis.minorX.size(), 5 + 7 * 5);
    QCOMPARE(axis.minorX[0], 600.0);
    // The first five minor ticks lead away to the right of tick 0, so this one stands for x = -1.6
    // at 600 + 4 * 24, off the plot.
    QCOMPARE(axis.minorX[4], 696.0);
    // The five belonging to tick 0 begin at index 5, so index 6 is x = 0.4, 24 px to its left.
    QCOMPARE(axis.minorX[6], 576.0);
    const int unitWidth = fm.horizontalAdvance(QStringLiteral("ppm"));
    QCOMPARE(axis.unitBaseline, QPoint(600 - unitWidth - 4, 296));
    QCOMPARE(axis.unitRect.left(), 600 - unitWidth - 4);
    // QRect::bottom() is the last row inside the rectangle, so the rectangle includes the baseline
    // row.
    QCOMPARE(axis.unitRect.bottom(), 296);
    for (const AxisLabel& l : axis.labels) QCOMPARE(l.baseline.y(), 296);
}

void tst_AxisLayout::labelsAvoidUnitText_data() {
    QTest::addColumn<double>("xMin");
    QTest::addColumn<double>("xMax");
    QTest::addColumn<QStringList>("expected");
    // The tick at the right edge would run into "ppm"; one 100 px further left
    // is clear. The tick at the left edge is labelled whole, moved inward; the
    // one past it is off the plot and gets no label (it would read "2" for "12").
    QTest::newRow("zero at the right edge") << 0.0 << 10.0 << QStringList{"2", "4", "6", "8", "10"};
    // Here -2 is the tick at the right edge and loses its label, 0 lies at pixel 480, and 8 is the
    // one moved inward at the left edge. The extra tick 10 is off the plot.
    QTest::newRow("zero 120 px inside") << -2.0 << 8.0 << QStringList{"0", "2", "4", "6", "8"};
    QTest::newRow("wide labels at both edges")
        << 5990.0 << 6000.0 << QStringList{"5992", "5994", "5996", "5998", "6000"};
}

void tst_AxisLayout::labelsAvoidUnitText() {
    QFETCH(double, xMin);
    QFETCH(double, xMax);
    QFETCH(QStringList, expected);
    const QFontMetrics fm(QGuiApplication::font());
    const AxisLayout axis = layoutAxis(makeView(xMin, xMax), QStringLiteral("ppm"), fm, fm);
    QCOMPARE(labelTexts(axis), expected);
    for (const AxisLabel& l : axis.labels) {
        // No label may be cut off at the left edge, and each must end more than 2 px before the
        // unit text, whatever the width of the font.
        QCOMPARE_GE(l.baseline.x(), 0);
        QCOMPARE_LT(l.baseline.x() + fm.horizontalAdvance(l.text) + 2, axis.unitRect.left());
    }
}

// Creates the application object, which the font calls above need, and then runs the slots. The
// moc file is included below because the Q_OBJECT class is declared in a source file, not in a
// header.
QTEST_MAIN(tst_AxisLayout)
#include "tst_axislayout.moc"
