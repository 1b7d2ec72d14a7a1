/*
 * Checks ratioText, which multiplies the distance of two shifts by the frequency and divides it by
 * the coupling, against a table of parameter sets. text builds a matrix from each row and compares
 * the whole string; an empty string stands for no ratio to show.
 */
#include <QTest>

#include "plot/ratiotext.h"

// The shift-difference-over-coupling text shown for two coupled spins.
class tst_RatioText : public QObject {
    Q_OBJECT

  private slots:
    void text_data();
    void text();
    void undefinedParameters();
};

void tst_RatioText::text_data() {
    QTest::addColumn<int>("spins");
    QTest::addColumn<double>("shiftA");
    QTest::addColumn<double>("shiftB");
    QTest::addColumn<double>("coupling");
    QTest::addColumn<QString>("expected");
    const QString delta = QString(QChar(0x0394));
    // 0.1 ppm at 400 MHz is 40 Hz, and 40 / 10 gives 4. Below, 0.123 * 400 / 7 = 7.0286 is cut to
    // 7.03.
    QTest::newRow("AX at 400 MHz") << 2 << 1.0 << 1.1 << 10.0 << delta + "/J=4";
    QTest::newRow("three significant digits") << 2 << 2.123 << 2.0 << 7.0 << delta + "/J=7.03";
    QTest::newRow("order of shifts irrelevant") << 2 << 2.0 << 2.123 << 7.0 << delta + "/J=7.03";
    QTest::newRow("equal shifts") << 2 << 3.0 << 3.0 << 7.0 << delta + "/J=0";
    QTest::newRow("negative coupling shows 0") << 2 << 1.0 << 1.1 << -10.0 << delta + "/J=0";
    QTest::newRow("no coupling") << 2 << 1.0 << 1.1 << 0.0 << QString();
    QTest::newRow("one spin") << 1 << 1.0 << 1.1 << 10.0 << QString();
    QTest::newRow("three spins") << 3 << 1.0 << 1.1 << 10.0 << QString();
}

void tst_RatioText::text() {
    QFETCH(int, spins);
    QFETCH(double, shiftA);
    QFETCH(double, shiftB);
    QFETCH(double, coupling);
    QFETCH(QString, expected);
    quorvex::Matrix<double> parameters(spins, 7, 0.0);
    parameters(0, 0) = shiftA;
    // With one spin the matrix has no row 1, so writing there would be out of range.
    if (spins > 1) {
        parameters(1, 0) = shiftB;
        parameters(1, 1) = coupling;
    }
    QCOMPARE(ratioText(parameters, 400.0), expected);
}

void tst_RatioText::undefinedParameters() {
    QVERIFY(ratioText(quorvex::Matrix<double>(), 400.0).isEmpty());
}

QTEST_APPLESS_MAIN(tst_RatioText)
#include "tst_ratiotext.moc"
