/*
 * Checks what is read off a plot at a given abscissa, against curves simple enough to work out by
 * hand. A three-point polyline tests interpolateAt alone; readoutAt then converts the position to
 * ppm and Hz and reads the simulated curve and a measured trace there, and readoutText formats the
 * result. The tests build their own input and share nothing but the default locale, so their order
 * does not matter. The _data functions supply the rows that the tests of the same name fetch by
 * column name.
 */
#include <QLocale>
#include <QTest>
#include <cmath>
#include <optional>

#include "lorentzianstore.h"
#include "plot/cursorreadout.h"
#include "plot/plotcurve.h"
#include "plot/plotview.h"

Q_DECLARE_METATYPE(std::optional<double>)

// The values under the plot's pointer: position in both units and the
// curves interpolated between their points.
class tst_CursorReadout : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test; the C locale pins the decimal point whatever the machine's settings.
    void init() { QLocale::setDefault(QLocale::c()); }
    void interpolation_data();
    void interpolation();
    void readout_data();
    void readout();
    void measuredAsDrawn();
    void text();
};

// A tolerance for values computed in a few floating-point steps.
constexpr double kTolerance = 1e-12;

void tst_CursorReadout::interpolation_data() {
    QTest::addColumn<double>("at");
    QTest::addColumn<std::optional<double>>("expected");
    // The polyline (0, 1), (1, 3), (3, -1).
    QTest::newRow("first point") << 0.0 << std::optional<double>(1.0);
    QTest::newRow("a quarter into the first segment") << 0.25 << std::optional<double>(1.5);
    QTest::newRow("inner point") << 1.0 << std::optional<double>(3.0);
    // Halfway from x = 1 to x = 3: 3 + 0.5·(-1 - 3) = 1. The unequal segment lengths must enter
    // the weight.
    QTest::newRow("middle of the second segment") << 2.0 << std::optional<double>(1.0);
    QTest::newRow("last point") << 3.0 << std::optional<double>(-1.0);
    // Outside the points, and for NaN, an empty optional is expected, not the value of the nearer
    // end.
    QTest::newRow("before the first") << -0.1 << std::optional<double>();
    QTest::newRow("after the last") << 3.1 << std::optional<double>();
    QTest::newRow("NaN") << std::nan("") << std::optional<double>();
}

void tst_CursorReadout::interpolation() {
    QFETCH(double, at);
    QFETCH(std::optional<double>, expected);
    const double x[] = {0.0, 1.0, 3.0};
    const double y[] = {1.0, 3.0, -1.0};
    const std::optional<double> got = interpolateAt(x, y, 3, at);
    // A failed QCOMPARE returns from the test, so *got below is reached only when both hold a
    // value.
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected) QVERIFY2(std::fabs(*got - *expected) < kTolerance, qPrintable(QString::number(*got)));
}

void tst_CursorReadout::readout_data() {
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("ppm");
    QTest::addColumn<bool>("inside");
    // The store's points lie 10/1024 ppm apart at 400 MHz; its line peaks at 5 ppm.
    QTest::newRow("ppm, the peak") << 0 << 5.0 << 5.0 << true;
    // 2000 Hz / 400 MHz = 5 ppm. Point 512 lies at 512·10/1024 = 5 exactly, so the peak value 1 is
    // a stored one.
    QTest::newRow("Hz, the peak") << 1 << 2000.0 << 5.0 << true;
    QTest::newRow("ppm, beyond the spectrum") << 0 << 11.0 << 11.0 << false;
}

void tst_CursorReadout::readout() {
    QFETCH(int, units);
    QFETCH(double, x);
    QFETCH(double, ppm);
    QFETCH(bool, inside);
    DataStore store;
    fillLorentzian(store);
    store.units = units;
    // The readout takes x in the store's units, so the abscissa has to be in Hz before the call.
    if (units == 1)
        for (int k = 0; k < store.np; ++k) store.xvector[k] *= store.frequency;
    const CursorReadout r = readoutAt(x, store, {}, PlotView());
    QCOMPARE_LT(std::fabs(r.ppm - ppm), kTolerance);
    QCOMPARE_LT(std::fabs(r.hz - ppm * 400.0), 1e-9);
    QCOMPARE(r.simulated.has_value(), inside);
    if (inside)
        QVERIFY2(std::fabs(*r.simulated - 1.0) < kTolerance, qPrintable(QString::number(*r.simulated)));
    QVERIFY(!r.measured);
}

void tst_CursorReadout::measuredAsDrawn() {
    DataStore store;
    fillLorentzian(store);
    PlotView view;
    view.setSize(600, 300);
    view.setRange(0, 10, 0, 1);
    // A measured trace of half the curve's height on its own points: matched
    // to the curve it reads as the curve, unmatched as it is.
    PlotTrace trace;
    for (int k = 0; k <= 1000; ++k) {
        const double x = k * 0.01, d = (x - 5.0) / 0.05;
        trace.ppm.push_back(x);
        trace.y.push_back(0.5 / (1.0 + d * d));
    }
    const double between = 4.975;  // halfway between two trace points, a quarter up the line
    // Points 497 and 498 lie at 4.97 and 4.98 ppm, with d = -0.6 and -0.4: (0.3676 + 0.4310) / 2 =
    // 0.3993.
    const double halfway = 0.5 * (trace.y[497] + trace.y[498]);
    QCOMPARE_LT(std::fabs(*readoutAt(between, store, {trace}, view).measured - halfway), kTolerance);
    trace.matchCurveInView = true;
    const double factor = traceFactor(trace, store, view);
    QVERIFY2(std::fabs(factor - 2.0) < 0.02, qPrintable(QString::number(factor)));
    // The factor scales the interpolated value, giving about 2·0.3993 = 0.80, the height at which
    // the matched trace is drawn.
    QCOMPARE_LT(std::fabs(*readoutAt(between, store, {trace}, view).measured - factor * halfway), kTolerance);
}

void tst_CursorReadout::text() {
    CursorReadout r;
    r.ppm = 3.25;
    r.hz = 1300.0;
    // Both optionals are still empty, and their parts of the text are left out.
    QCOMPARE(readoutText(r), QStringLiteral("δ 3.2500 ppm   ν 1300.00 Hz"));
    r.simulated = 0.50123;
    r.measured = 0.48731;
    QCOMPARE(readoutText(r), QStringLiteral("δ 3.2500 ppm   ν 1300.00 Hz   I 0.5012   measured 0.4873"));
}

QTEST_APPLESS_MAIN(tst_CursorReadout)
#include "tst_cursorreadout.moc"
