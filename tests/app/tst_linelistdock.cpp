#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/linelistdock.h"
#include "app/mainform.h"
#include "app/tablespinbox.h"
#include "simulation/linetable.h"
#include "simulation/simulation.h"

// The window's line list: the transitions of the last run, sorted, marked on
// the plot when selected, copied as tessaly-sim prints them.
class tst_LineListDock : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void init() { QLocale::setDefault(QLocale::c()); }

    void showsTheRunsLinesByFrequency();
    void selectedRowsAreMarkedOnThePlot();
    void copiesTheLineTable();
    void isHiddenUntilAskedForFromTheViewMenu();

  private:
    // An AB quartet at 1.00 and 1.10 ppm, J 10 Hz, simulated with the button.
    static void simulateQuartet(MainForm& form);
};

void tst_LineListDock::simulateQuartet(MainForm& form) {
    form.spinsSpinBox->setValue(2);
    qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(0, 1))->setValue(1.0);
    qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(1, 1))->setValue(1.1);
    qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(1, 2))->setValue(10.0);
    form.applyButton->click();
}

void tst_LineListDock::showsTheRunsLinesByFrequency() {
    MainForm form;
    simulateQuartet(form);
    const QTableWidget* table = form.lineList()->linesTable;
    QCOMPARE(table->rowCount(), 4);
    double previous = -1e300, strongest = 0.0;
    for (int row = 0; row < 4; ++row) {
        const double hz = table->item(row, 0)->text().toDouble();
        QVERIFY(hz > previous);
        previous = hz;
        QCOMPARE(table->item(row, 1)->text().toDouble(), std::round(hz / 500.0 * 1e5) / 1e5);
        strongest = std::max(strongest, table->item(row, 2)->text().toDouble());
    }
    QCOMPARE(strongest, 100.0);
    // The roof: the inner lines are the stronger ones.
    QVERIFY(table->item(1, 2)->text().toDouble() > table->item(0, 2)->text().toDouble());

    form.spinsSpinBox->setValue(1);  // a re-run replaces the list
    QCOMPARE(table->rowCount(), 1);
}

void tst_LineListDock::selectedRowsAreMarkedOnThePlot() {
    MainForm form;
    simulateQuartet(form);
    LineListDock* dock = form.lineList();
    QSignalSpy spy(dock, &LineListDock::lineSelectionChanged);
    dock->linesTable->selectRow(2);
    QCOMPARE(spy.count(), 1);
    const double hz = dock->linesTable->item(2, 0)->text().toDouble();
    QCOMPARE(form.plot2D->highlightedLines().size(), 1);
    QVERIFY(std::fabs(form.plot2D->highlightedLines()[0] * 500.0 - hz) < 1e-4);

    form.lwSpinBox->setValue(2.0);  // a re-run drops the marks with the old lines
    QVERIFY(form.plot2D->highlightedLines().isEmpty());
}

void tst_LineListDock::copiesTheLineTable() {
    MainForm form;
    simulateQuartet(form);
    LineListDock* dock = form.lineList();
    QApplication::clipboard()->clear();
    dock->show();
    dock->linesTable->setFocus();
    dock->actionCopyLines->trigger();
    const tessaly::SimulationResult run =
        tessaly::simulate(form.dataStore().parameters, tessaly::Acquisition());
    QCOMPARE(QApplication::clipboard()->text(),
             QString::fromStdString(tessaly::line_table(tessaly::lines_of(run.transitions, 2), 500.0, {{"A", 1.0}, {"B", 1.1}})));
    QCOMPARE(dock->actionCopyLines->shortcut(), QKeySequence(QKeySequence::Copy));
}

void tst_LineListDock::isHiddenUntilAskedForFromTheViewMenu() {
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.lineList()->isVisible());
    QAction* toggle = form.lineList()->toggleViewAction();
    QVERIFY(form.menuView->actions().contains(toggle));
    toggle->trigger();
    QVERIFY(form.lineList()->isVisible());
    toggle->trigger();
    QVERIFY(!form.lineList()->isVisible());
}

QTEST_MAIN(tst_LineListDock)
#include "tst_linelistdock.moc"
