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
#include "simulation/blockspectrum.h"
#include "simulation/linelist.h"
#include "simulation/linetable.h"
#include "simulation/simulation.h"
#include "simulation/spinsystem.h"

// The window's line list: the lines of the last run in the plot's order,
// marked on the plot when selected, weak ones hidden and close ones merged
// unless the user says otherwise, copied as shown or as tessaly-sim prints
// every transition.
class tst_LineListDock : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void init() { QLocale::setDefault(QLocale::c()); }

    void showsTheRunsLinesInThePlotsOrder();
    void selectedRowsAreMarkedOnThePlot();
    void copiesTheLineTable();
    void isHiddenUntilAskedForFromTheViewMenu();
    void hidesWeakLinesUntilAskedFor();
    void mergesLinesWithinAPointUntilAskedNotTo();
    void namesGroupAndSpinFlip();
    void keepsEveryColumnAsWideAsItsContents();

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

// As the plot reads left to right: by decreasing shift.
void tst_LineListDock::showsTheRunsLinesInThePlotsOrder() {
    MainForm form;
    simulateQuartet(form);
    const QTableWidget* table = form.lineList()->linesTable;
    QCOMPARE(table->rowCount(), 4);
    double previous = 1e300, strongest = 0.0;
    for (int row = 0; row < 4; ++row) {
        const double hz = table->item(row, 1)->text().toDouble();
        QCOMPARE_LT(hz, previous);
        previous = hz;
        QCOMPARE(table->item(row, 0)->text().toDouble(), std::round(hz / 500.0 * 1e5) / 1e5);
        strongest = std::max(strongest, table->item(row, 2)->text().toDouble());
    }
    QCOMPARE(strongest, 100.0);
    // The roof: the inner lines are the stronger ones.
    QCOMPARE_GT(table->item(1, 2)->text().toDouble(), table->item(0, 2)->text().toDouble());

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
    const double hz = dock->linesTable->item(2, 1)->text().toDouble();
    QCOMPARE(form.plot2D->highlightedLines().size(), 1);
    QCOMPARE_LT(std::fabs(form.plot2D->highlightedLines()[0] * 500.0 - hz), 1e-4);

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
    const std::vector<tessaly::BlockLine> lines = tessaly::lines_of(run.transitions, 2);
    const std::vector<tessaly::TableGroup> groups = {{"A", 1.0}, {"B", 1.1}};
    // As shown: merged within a tenth of a point (the quartet has nothing so
    // close), each line with its spin flip.
    tessaly::LineListOptions options;
    options.mergeWithin = tessaly::merge_distance(tessaly::Acquisition());
    const std::vector<tessaly::FlippedLine> flips =
        tessaly::line_flips(tessaly::proton_system(form.dataStore().parameters, tessaly::SpectrumSettings()));
    QVERIFY(!flips.empty());
    QCOMPARE(QApplication::clipboard()->text(),
             QString::fromStdString(tessaly::line_list_text(tessaly::line_list(lines, 500.0, groups, options, flips),
                                                            500.0, groups)));
    QCOMPARE(dock->actionCopyLines->shortcut(), QKeySequence(QKeySequence::Copy));

    dock->actionCopyTransitions->trigger();
    QCOMPARE(QApplication::clipboard()->text(),
             QString::fromStdString(tessaly::line_table(lines, 500.0, groups)));
    QCOMPARE(dock->linesText(), QApplication::clipboard()->text());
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

namespace {

// Rows as the table shows them: ν in Hz per row.
QList<double> shownHz(const QTableWidget* table) {
    QList<double> hz;
    for (int row = 0; row < table->rowCount(); ++row) hz << table->item(row, 1)->text().toDouble();
    return hz;
}

}  // namespace

void tst_LineListDock::hidesWeakLinesUntilAskedFor() {
    LineListDock dock;
    // 0.05 % of the strongest: hidden; 0.2 %: shown.
    dock.setLines({{1000.0, 1.0, 0, 1}, {1200.0, 0.0005, 0, 2}, {800.0, 0.002, 0, 3}}, tessaly::Acquisition(),
                  {});
    QCOMPARE(shownHz(dock.linesTable), (QList<double>{1000.0, 800.0}));
    QVERIFY(dock.summaryLabel->text().contains(QStringLiteral("1 weak hidden")));
    QSignalSpy spy(&dock, &LineListDock::lineSelectionChanged);
    dock.weakCheckBox->click();
    QCOMPARE(shownHz(dock.linesTable), (QList<double>{1200.0, 1000.0, 800.0}));
    QCOMPARE(dock.linesTable->item(0, 2)->text(), QStringLiteral("0.05"));
    QCOMPARE(spy.count(), 1);  // the old selection went with the old rows
    dock.weakCheckBox->click();
    QCOMPARE(dock.linesTable->rowCount(), 2);
    // Every transition stays in the full table.
    QCOMPARE(dock.linesText().count(QLatin1Char('\n')), 2 + 3);
}

void tst_LineListDock::mergesLinesWithinAPointUntilAskedNotTo() {
    LineListDock dock;
    const tessaly::Acquisition acq;
    const double point = acq.resolution();
    dock.setLines(
        {{1000.0, 1.0, 0, 1}, {1000.0 + 0.05 * point, 1.0, 0, 2}, {1000.0 + 0.25 * point, 1.0, 0, 3}}, acq,
        {});
    QCOMPARE(dock.linesTable->rowCount(), 2);
    QVERIFY(dock.summaryLabel->text().startsWith(QStringLiteral("2 line(s) of 3 transition(s)")));
    dock.mergeCheckBox->click();
    QCOMPARE(dock.linesTable->rowCount(), 3);
}

void tst_LineListDock::namesGroupAndSpinFlip() {
    tessaly::SpinSystem ax;
    ax.groups = {{"Ha", 1.0, 1, "1H"}, {"Hx", 3.0, 1, "1H"}};
    ax.couplings = {{0, 1, 7.0}};
    const tessaly::Acquisition acq = tessaly::acquisition_of(ax.settings);
    LineListDock dock;
    dock.setLines(tessaly::block_lines(ax), acq, tessaly::table_groups(ax), tessaly::line_flips(ax));
    QCOMPARE(dock.linesTable->rowCount(), 4);
    // The highest line: Hx flipping, Ha in β (tests/simulation/linelist_test.cpp has the closed form).
    QCOMPARE(dock.linesTable->item(0, 3)->text(), QStringLiteral("Hx"));
    QCOMPARE(dock.linesTable->item(0, 4)->text(), QStringLiteral("βα→ββ"));
    QCOMPARE(dock.linesTable->item(3, 3)->text(), QStringLiteral("Ha"));
    QCOMPARE(dock.linesTable->item(3, 4)->text(), QStringLiteral("αα→βα"));
    QVERIFY(dock.listText().contains(QStringLiteral("\tHx\tβα→ββ\n")));
}

void tst_LineListDock::keepsEveryColumnAsWideAsItsContents() {
    LineListDock dock;
    dock.resize(900, 400);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    dock.setLines({{1000.0, 1.0, 0, 1}}, tessaly::Acquisition(), {{"Ha", 2.0}});
    const QHeaderView* header = dock.linesTable->horizontalHeader();
    QVERIFY(!header->stretchLastSection());
    const int last = header->count() - 1;
    QCOMPARE(header->sectionResizeMode(last), QHeaderView::ResizeToContents);
    // The columns end well before the dock's right edge.
    QCOMPARE_LT(header->length(), dock.linesTable->viewport()->width() / 2);
}

QTEST_MAIN(tst_LineListDock)
#include "tst_linelistdock.moc"
