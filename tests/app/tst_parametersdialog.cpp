/*
 * Checks a dialog with one field in K and one in ppm: what it shows when it opens, how values
 * outside the two ranges are clamped, and which result its two buttons end with. Each test builds
 * its own dialog, so no state passes between them. The functions ending in _data supply the rows
 * that Qt Test feeds one at a time to the test of the same name.
 */
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/parametersdialog.h"

class tst_parametersDialog : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    // Runs before each data row too. The fields format with the default locale, so under one with
    // a decimal comma the expected "12.0 ppm" would read "12,0 ppm".
    void init() { QLocale::setDefault(QLocale::c()); }

    void startsWithDefaults();
    void inputIsKeptInRange_data();
    void inputIsKeptInRange();
    void buttonsEndTheDialog_data();
    void buttonsEndTheDialog();
};

void tst_parametersDialog::startsWithDefaults() {
    parametersDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Parameters"));
    QVERIFY(!dialog.windowIcon().isNull());
    QCOMPARE(dialog.npSpinBox->text(), QStringLiteral("64 K"));
    QCOMPARE(dialog.npSpinBox->singleStep(), 8);
    QCOMPARE(dialog.swSpinBox->text(), QStringLiteral("12.0 ppm"));
    QCOMPARE(dialog.label->buddy(), dialog.npSpinBox);
    QCOMPARE(dialog.label_2->buddy(), dialog.swSpinBox);
}

void tst_parametersDialog::inputIsKeptInRange_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("pointsText");
    QTest::addColumn<QString>("widthText");

    // Both values lie below their minimum: 0 is raised to 1, 0.5 to 1.0.
    QTest::newRow("below") << 0 << 0.5 << "1 K"
                           << "1.0 ppm";
    // Qt keeps the default maximum 99.99 at the field's one decimal.
    QTest::newRow("above") << 1000 << 500.0 << "512 K"
                           << "100.0 ppm";
}

void tst_parametersDialog::inputIsKeptInRange() {
    QFETCH(int, points);
    QFETCH(double, width);
    QFETCH(QString, pointsText);
    QFETCH(QString, widthText);
    parametersDialog dialog;
    dialog.npSpinBox->setValue(points);
    dialog.swSpinBox->setValue(width);
    QCOMPARE(dialog.npSpinBox->text(), pointsText);
    QCOMPARE(dialog.swSpinBox->text(), widthText);
}

void tst_parametersDialog::buttonsEndTheDialog_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK accepts") << true;
    QTest::newRow("Cancel rejects") << false;
}

void tst_parametersDialog::buttonsEndTheDialog() {
    QFETCH(bool, ok);
    parametersDialog dialog;
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    (ok ? dialog.okButton : dialog.cancelButton)->click();
    // click() emits synchronously, so the signal has arrived by now without a wait.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(tst_parametersDialog)
#include "tst_parametersdialog.moc"
