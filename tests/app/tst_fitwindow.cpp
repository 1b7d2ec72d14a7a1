#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "app/fitdialog.h"
#include "app/mainform.h"
#include "app/tablespinbox.h"
#include "dialogdriver.h"
#include "simulation/simulation.h"

// Fitting in the window: off the GUI thread behind a progress dialog; the
// fitted values are taken exactly, a cancelled fit leaves the table as it was.
class tst_FitWindow : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void init() { QLocale::setDefault(QLocale::c()); }

    void fittedValuesAreTakenExactly();
    void cancelLeavesTheTable();

  private:
    // An AB quartet (1.00 and 1.10 ppm, J 10 Hz, 500 MHz, 1 Hz lines) as a
    // measured CSV, made by our own simulation.
    QString writeQuartet();
    // Two spins started off the quartet, simulated, the quartet opened.
    void prepare(MainForm& form);
    static double editor(const MainForm& form, int row, int column) {
        return qobject_cast<const tableSpinBox*>(form.parametersTable->cellWidget(row, column))->value();
    }
    QTemporaryDir dir_;
};

QString tst_FitWindow::writeQuartet() {
    quorvex::Matrix<double> p(2, 3, 0.0);
    p(0, 0) = 1.0;
    p(1, 0) = 1.1;
    p(1, 1) = 10.0;
    tessaly::Acquisition acq;  // the window's defaults
    const tessaly::SimulationResult run = tessaly::simulate(p, acq);
    QFile file(dir_.filePath("quartet.csv"));
    if (!file.open(QIODevice::WriteOnly)) return QString();
    file.write("ppm,intensity\n");
    const double step = acq.swHz / acq.frequency / acq.np;
    for (int k = 0; k < acq.np; ++k)
        file.write(QByteArray::number(k * step, 'g', 17) + ',' +
                   QByteArray::number(run.spectrum[k], 'g', 17) + '\n');
    return file.fileName();
}

void tst_FitWindow::prepare(MainForm& form) {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(0, 1))->setValue(1.006);
    qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(1, 1))->setValue(1.094);
    qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(1, 2))->setValue(9.0);
    QVERIFY(!form.actionFit->isEnabled());
    form.applyButton->click();
    QVERIFY(form.openMeasuredSpectrum(writeQuartet()));
    QVERIFY(form.actionFit->isEnabled());
    whenShown<FitDialog>(&form, [](FitDialog* dialog) {
        dialog->fromBox->setValue(0.9);
        dialog->toBox->setValue(1.2);
        dialog->accept();
    });
}

void tst_FitWindow::fittedValuesAreTakenExactly() {
    MainForm form;
    prepare(form);
    QSignalSpy finished(&form, &MainForm::fitFinished);
    form.actionFit->trigger();
    QVERIFY(finished.wait(60000));
    auto* box = form.findChild<QMessageBox*>(QStringLiteral("fitResult"));
    QVERIFY(box);
    const QString result = box->text();
    box->accept();
    QVERIFY2(result.startsWith("Converged"), qPrintable(result));
    QVERIFY2(result.contains(QRegularExpression("\\n (A-B|B-A) +\\S+ +(10\\.0|9\\.99)")), qPrintable(result));
    QVERIFY2(result.contains(QRegularExpression("\\n line width +\\S+ +1")), qPrintable(result));
    // Kept exactly: the table would round them, so the molecule editor holds them.
    QVERIFY(form.inMoleculeEditor());
    const tessaly::SpinSystem fitted = form.currentSystem();
    QVERIFY(std::fabs(fitted.groups[0].shift - 1.0) <= 0.0015);
    QVERIFY(std::fabs(fitted.groups[1].shift - 1.1) <= 0.0015);
    QVERIFY2(std::fabs(fitted.couplings.front().j - 10.0) <= 0.05,
             qPrintable(QString::number(fitted.couplings.front().j)));
    QCOMPARE(form.dataStore().parameters(1, 0), fitted.groups[1].shift);  // re-run with the new values
}

void tst_FitWindow::cancelLeavesTheTable() {
    MainForm form;
    prepare(form);
    QSignalSpy finished(&form, &MainForm::fitFinished);
    form.actionFit->trigger();
    // Before control is back in the event loop: the fit may have ended, but
    // its result waits there, and a Cancel pressed first keeps it out.
    auto* progress = form.findChild<QProgressDialog*>();
    QVERIFY(progress);
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(finished.wait(60000));
    QCOMPARE(editor(form, 0, 1), 1.006);
    QCOMPARE(editor(form, 1, 2), 9.0);
}

QTEST_MAIN(tst_FitWindow)
#include "tst_fitwindow.moc"
