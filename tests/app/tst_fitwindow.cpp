#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/fitdialog.h"
#include "app/fitpreviewdialog.h"
#include "app/mainform.h"
#include "app/measuredworkflow.h"
#include "app/tablespinbox.h"
#include "dialogdriver.h"
#include "plot/plotview.h"
#include "simulation/simulation.h"
#include "simulation/spinsystemfile.h"

// Fitting in the window: off the GUI thread behind a progress dialog; a
// finished fit is shown first and taken only on Apply, exactly and as one
// step of Undo; Discard, Cancel and a fit that did not converge (unless
// wanted all the same) leave the system as it was.
class tst_FitWindow : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void init() { QLocale::setDefault(QLocale::c()); }

    void fittedValuesAreTakenExactly();
    void cancelLeavesTheTable();
    void discardKeepsTheSystem();
    void aFitThatDidNotConvergeIsAppliedOnlyWhenWanted();
    void fittedValuesBeyondTheTableAreKeptAndSavedExactly();
    void theDialogPutsEveryChoiceIntoTheRequest();
    void regionsPickedOnThePlotAreTheOnesCompared();

  private:
    // An AB quartet (1.00 and 1.10 ppm, J 10 Hz, 500 MHz, 1 Hz lines) as a
    // measured CSV, made by our own simulation.
    QString writeQuartet();
    // Two spins started off the quartet, simulated, the quartet opened.
    void prepare(MainForm& form);
    static double editor(const MainForm& form, int row, int column) {
        return qobject_cast<const tableSpinBox*>(form.parametersTable->cellWidget(row, column))->value();
    }
    // A result as the fit hands it over, for `form`'s system with J and the
    // first shift replaced; shown in the form's result dialog.
    static FitPreviewDialog* showResult(MainForm& form, double j, double shift, bool converged);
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
    const std::string before = tessaly::spin_system_json(form.currentSystem());
    QSignalSpy finished(&form, &MainForm::fitFinished);
    form.actionFit->trigger();
    QVERIFY(finished.wait(60000));
    auto* result = form.findChild<FitPreviewDialog*>(QStringLiteral("fitResult"));
    QVERIFY(result);
    const QString verdict = result->verdictLabel->text();
    const QString table = result->reportText->toPlainText();
    QVERIFY2(verdict.startsWith("Converged"), qPrintable(verdict));
    QVERIFY2(table.contains(QRegularExpression("\\n (A-B|B-A) +\\S+ +(10\\.0|9\\.99)")), qPrintable(table));
    QVERIFY2(table.contains(QRegularExpression("\\n line width +\\S+ +1")), qPrintable(table));
    // Nothing is taken before Apply.
    QCOMPARE(tessaly::spin_system_json(form.currentSystem()), before);
    QSignalSpy shown(&form, &MainForm::moleculeSimulated);  // the molecule editor's runs are the runner's
    result->applyButton()->click();
    QVERIFY(shown.wait(60000));

    // Kept exactly: the table would round them, so the molecule editor holds them.
    QVERIFY(form.inMoleculeEditor());
    const tessaly::SpinSystem fitted = form.currentSystem();
    QCOMPARE_LE(std::fabs(fitted.groups[0].shift - 1.0), 0.0015);
    QCOMPARE_LE(std::fabs(fitted.groups[1].shift - 1.1), 0.0015);
    QVERIFY2(std::fabs(fitted.couplings.front().j - 10.0) <= 0.05,
             qPrintable(QString::number(fitted.couplings.front().j)));
    QVERIFY(fitted.groups[0].shiftError && fitted.fit);  // errors and record, as tessaly-sim writes them
    QCOMPARE(form.dataStore().parameters(1, 0), fitted.groups[1].shift);  // re-run with the new values

    // One step of Undo takes the table back as it was, editors and all.
    form.findChild<QAction*>(QStringLiteral("actionUndo"))->trigger();
    QVERIFY(!form.inMoleculeEditor());
    QCOMPARE(editor(form, 0, 1), 1.006);
    QCOMPARE(editor(form, 1, 1), 1.094);
    QCOMPARE(editor(form, 1, 2), 9.0);
    QCOMPARE(tessaly::spin_system_json(form.currentSystem()), before);
    form.findChild<QAction*>(QStringLiteral("actionRedo"))->trigger();
    QCOMPARE(tessaly::spin_system_json(form.currentSystem()), tessaly::spin_system_json(fitted));
}

FitPreviewDialog* tst_FitWindow::showResult(MainForm& form, double j, double shift, bool converged) {
    tessaly::FitResult result;
    result.fitted = form.currentSystem();
    result.fitted.couplings.front().j = j;
    result.fitted.groups.front().shift = shift;
    result.converged = converged;
    if (!converged) {
        result.reasons = {"The solver stopped at its iteration limit."};
        result.message = result.reasons.front();
    }
    result.residualPercent = converged ? 1.0 : 100.0;
    emit form.findChild<MeasuredWorkflow*>()->fitted(result, QString());
    return form.findChild<FitPreviewDialog*>(QStringLiteral("fitResult"));
}

void tst_FitWindow::discardKeepsTheSystem() {
    MainForm form;
    prepare(form);
    const std::string before = tessaly::spin_system_json(form.currentSystem());
    const quorvex::List<double> spectrum = form.dataStore().yvector;
    FitPreviewDialog* result = showResult(form, 12.0, 1.2, true);
    QVERIFY(result);
    // The fitted spectrum is shown meanwhile.
    double moved = 0.0;
    for (size_t k = 0; k < spectrum.size(); ++k)
        moved = std::max(moved, std::fabs(form.dataStore().yvector[k] - spectrum[k]));
    QCOMPARE_GT(moved, 0.0);
    result->discardButton()->click();
    QCOMPARE(tessaly::spin_system_json(form.currentSystem()), before);
    for (size_t k = 0; k < spectrum.size(); ++k) QCOMPARE(form.dataStore().yvector[k], spectrum[k]);
    QVERIFY(!form.inMoleculeEditor());
}

void tst_FitWindow::aFitThatDidNotConvergeIsAppliedOnlyWhenWanted() {
    MainForm form;
    prepare(form);
    const std::string before = tessaly::spin_system_json(form.currentSystem());
    FitPreviewDialog* result = showResult(form, 17.5, 1.3, false);
    QVERIFY(result);
    QVERIFY(result->verdictLabel->text().contains("iteration limit"));
    QVERIFY(!result->applyButton()->isEnabled());
    QVERIFY(result->discardButton()->isDefault());
    result->applyButton()->click();  // disabled: nothing happens
    QCOMPARE(tessaly::spin_system_json(form.currentSystem()), before);
    result->applyAnywayBox->setChecked(true);
    QVERIFY(result->applyButton()->isEnabled());
    result->applyButton()->click();
    QCOMPARE(form.currentSystem().couplings.front().j, 17.5);
}

void tst_FitWindow::fittedValuesBeyondTheTableAreKeptAndSavedExactly() {
    MainForm form;
    prepare(form);
    // A geminal coupling is negative; the table's editors take 0 to 100 and 3 decimals.
    FitPreviewDialog* result = showResult(form, -13.5, 1.0123456789, true);
    QVERIFY(result);
    QSignalSpy shown(&form, &MainForm::moleculeSimulated);
    result->applyButton()->click();
    QVERIFY(shown.wait(60000));
    QVERIFY(form.inMoleculeEditor());
    QCOMPARE(form.currentSystem().couplings.front().j, -13.5);
    QCOMPARE(form.currentSystem().groups.front().shift, 1.0123456789);
    QCOMPARE(form.dataStore().parameters(0, 0), 1.0123456789);  // simulated with the exact value
    const QString path = dir_.filePath(QStringLiteral("fitted.json"));
    QVERIFY(form.saveSystem(path));
    const tessaly::SpinSystem saved = tessaly::load_spin_system(QFile::encodeName(path).toStdString());
    QCOMPARE(saved.couplings.front().j, -13.5);
    QCOMPARE(saved.groups.front().shift, 1.0123456789);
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

void tst_FitWindow::theDialogPutsEveryChoiceIntoTheRequest() {
    tessaly::SpinSystem system;
    for (const char* label : {"Ha", "Hb", "Hc"}) system.groups.push_back({label, 2.0, 1, "1H"});
    system.couplings = {{0, 1, 10.0}, {0, 2, 10.0}};
    FitDialog dialog(nullptr, system, 2.5, 1.5);
    dialog.varyList->item(2)->setCheckState(Qt::Unchecked);  // the shift of Hc
    dialog.tiesEdit->setText(QStringLiteral(" Ha , Hb; Hb-Ha,Ha-Hc ;"));
    dialog.shareBox->setChecked(false);
    dialog.eachBox->setChecked(true);
    tessaly::FitRequest request;
    dialog.applyTo(request);
    QCOMPARE(request.regionsPpm, (std::vector<std::pair<double, double>>{{1.5, 2.5}}));
    QCOMPARE(request.fix, std::vector<std::string>{"Hc"});
    QCOMPARE(request.ties, (std::vector<std::vector<std::string>>{{"Ha", "Hb"}, {"Hb-Ha", "Ha-Hc"}}));
    QVERIFY(request.fitWidth);
    QVERIFY(!request.fitGaussianShare);
    QVERIFY(request.shapePerGroup);
}

void tst_FitWindow::regionsPickedOnThePlotAreTheOnesCompared() {
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.applyButton->click();
    QVERIFY(form.openMeasuredSpectrum(writeQuartet()));
    QVERIFY(form.plot2D->showXRange(1.2, 0.9));
    // Ctrl+left-drags over 1.12–1.08 and 1.09–1.06 ppm (one region: they meet) and 1.02–0.98 ppm.
    const auto drag = [&form](double fromPpm, double toPpm) {
        PlotView view = form.plot2D->view();
        view.setSize(form.plot2D->width(), form.plot2D->height());
        const QPoint a = view.transform(fromPpm, 0.0).toPoint(), b = view.transform(toPpm, 0.0).toPoint();
        QTest::mousePress(form.plot2D, Qt::LeftButton, Qt::ControlModifier, a);
        QTest::mouseMove(form.plot2D, b);
        QTest::mouseRelease(form.plot2D, Qt::LeftButton, Qt::ControlModifier, b);
    };
    drag(1.12, 1.08);
    drag(1.09, 1.06);
    drag(1.02, 0.98);
    const QList<QPair<double, double>> shaded = form.plot2D->shadedRegions();
    QCOMPARE(shaded.size(), 2);
    const double pixel = form.plot2D->xPerPixel();  // the drags end on whole pixels
    QVERIFY(std::fabs(shaded[0].first - 0.98) < 2 * pixel && std::fabs(shaded[0].second - 1.02) < 2 * pixel);
    QVERIFY(std::fabs(shaded[1].first - 1.06) < 2 * pixel && std::fabs(shaded[1].second - 1.12) < 2 * pixel);

    tessaly::FitRequest request;
    whenShown<FitDialog>(&form, [&request](FitDialog* dialog) {
        dialog->applyTo(request);
        dialog->reject();
    });
    form.fitToMeasured();
    QCOMPARE(request.regionsPpm.size(), size_t(2));
    for (int k = 0; k < 2; ++k) {
        QCOMPARE(request.regionsPpm[size_t(k)].first, shaded[k].first);
        QCOMPARE(request.regionsPpm[size_t(k)].second, shaded[k].second);
    }
    form.findChild<QAction*>(QStringLiteral("actionClearFitRegions"))->trigger();
    QVERIFY(form.plot2D->shadedRegions().isEmpty());
}

QTEST_MAIN(tst_FitWindow)
#include "tst_fitwindow.moc"
