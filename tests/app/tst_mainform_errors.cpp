// Library errors on every path that re-runs the simulation: each is shown in
// the "Error" box with the library's message, gives the cursor back, leaves
// the store showing a whole spectrum, and a later valid run works. Paths that
// cannot raise (increment change, unit switch) must still leave the window
// consistent after a failed run.
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/mainform.h"
#include "app/parametersdialog.h"
#include "dialogdriver.h"
#include "mainformchecks.h"
#include "messageboxlog.h"
#include "quorvex/base/exceptions.h"

namespace {

const QString kEmptyTableMessage = QStringLiteral("Matrix<T>::create: rows/cols cannot be <=0");

// One spin at `shift` ppm through the Simulate button.
void simulateOneSpin(MainForm& form, double shift) {
    form.spinsSpinBox->setValue(1);
    editorAt(form, 0, 1)->setValue(shift);
    form.applyButton->click();
}

// Leaves a table without value columns: it cannot be read, and the failed
// read leaves no parameters behind for the runs that do not read the table.
// Returns whether the read failed as it should.
bool breakTable(MainForm& form) {
    form.parametersTable->setColumnCount(1);
    try {
        form.readParameters();
    } catch (const quorvex::InvalidParameter&) {
        return true;
    }
    return false;
}

// A spin count of zero, which the spin box's own range never allows: the
// rebuilt table then has no rows, and reading it is a genuine library error.
void allowZeroSpins(MainForm& form) {
    form.spinsSpinBox->setMinimum(0);
}

// Everything about the window that must hold after any action.
QString windowProblem(const MainForm& form) {
    QString problem = storeProblem(form.dataStore());
    if (problem.isEmpty()) problem = tableProblem(form);
    if (problem.isEmpty() && !form.dataStore().yvector.empty()) problem = viewProblem(*form.plot2D);
    if (problem.isEmpty() && QApplication::overrideCursor()) problem = QStringLiteral("wait cursor left on");
    return problem;
}

// A valid Simulate after the error: one line at 5 ppm, and no new box.
QString recoveryProblem(MainForm& form, const MessageBoxLog& boxes) {
    const int before = boxes.count();
    form.spinsSpinBox->setMinimum(1);
    form.spinsSpinBox->setValue(2);  // a fresh table, whatever the last one was
    simulateOneSpin(form, 5.0);
    if (boxes.count() != before) return QStringLiteral("the valid run reported: %1").arg(boxes.texts.last());
    if (const QString problem = windowProblem(form); !problem.isEmpty()) return problem;
    const DataStore& store = form.dataStore();
    const auto peak = std::max_element(store.yvector.begin(), store.yvector.end()) - store.yvector.begin();
    const double at = store.xvector[unsigned(peak)] * (store.units == 1 ? 1.0 / store.frequency : 1.0);
    const double pointPpm = store.swHz / store.frequency / store.np;
    if (std::fabs(at - 5.0) > pointPpm) return QStringLiteral("the line is at %1 ppm").arg(at);
    return {};
}

// Right-clicks a coupling editor and asks for a new increment of `step`.
void changeCouplingIncrement(MainForm& form, int row, int column, double step) {
    whenShown<QMenu>(&form, [&form, step](QMenu* menu) {
        menu->setActiveAction(menu->actions().last());
        QTest::keyClick(menu, Qt::Key_Return);
        whenShown<QInputDialog>(&form, [step](QInputDialog* dialog) {
            dialog->setDoubleValue(step);
            dialog->accept();
        });
    });
    tableSpinBox* editor = editorAt(form, row, column);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), editor->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(editor, &event);
}

void acceptParameters(MainForm& form, int pointsK, double widthPpm) {
    whenShown<parametersDialog>(&form, [pointsK, widthPpm](parametersDialog* dialog) {
        dialog->npSpinBox->setValue(pointsK);
        dialog->swSpinBox->setValue(widthPpm);
        dialog->accept();
    });
    form.actionP_arameters->trigger();
}

// Clicks the unit text of the axis, as painted last.
void clickUnits(MainForm& form) {
    form.plot2D->grab();  // paints, which places the unit text
    QTest::mouseClick(form.plot2D, Qt::LeftButton, Qt::NoModifier, form.plot2D->unitRect().center());
}

}  // namespace

class tst_MainFormErrors : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    void init() { QLocale::setDefault(QLocale::c()); }

    void spinCountErrorIsReported();
    void labelEditErrorIsReported();
    void failedRunKeepsShownSpectrumWhole_data();
    void failedRunKeepsShownSpectrumWhole();
    void incrementChangeRebuildsWithoutRunning();
    void unitSwitchAfterFailedRunIsConsistent();
};

void tst_MainFormErrors::spinCountErrorIsReported() {
    MainForm form;
    MessageBoxLog boxes;
    simulateOneSpin(form, 3.0);
    allowZeroSpins(form);

    form.spinsSpinBox->setValue(0);

    QCOMPARE(boxes.titles, QStringList{QStringLiteral("Error")});
    QCOMPARE(boxes.texts, QStringList{kEmptyTableMessage});
    QVERIFY2(windowProblem(form).isEmpty(), qPrintable(windowProblem(form)));
    const QString problem = recoveryProblem(form, boxes);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_MainFormErrors::labelEditErrorIsReported() {
    MainForm form;
    MessageBoxLog boxes;
    simulateOneSpin(form, 3.0);
    allowZeroSpins(form);

    // The label edit queues a rebuild and a re-run; by the time they run the
    // spin count (changed quietly) leaves a table without rows.
    form.parametersTable->item(0, 0)->setText(QStringLiteral("Hx"));
    {
        const QSignalBlocker quiet(form.spinsSpinBox);
        form.spinsSpinBox->setValue(0);
    }
    QCOMPARE(boxes.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);

    QCOMPARE(boxes.titles.first(), QStringLiteral("Error"));
    QCOMPARE(boxes.texts.first(), kEmptyTableMessage);
    QVERIFY2(windowProblem(form).isEmpty(), qPrintable(windowProblem(form)));
    const QString problem = recoveryProblem(form, boxes);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_MainFormErrors::failedRunKeepsShownSpectrumWhole_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("more points") << "more points";
    QTest::newRow("fewer points, wider") << "fewer points, wider";
    QTest::newRow("frequency") << "frequency";
    QTest::newRow("line width") << "line width";
}

// The run fails after the settings have changed: the store must still hold
// the last good spectrum together with the abscissa and settings it belongs to.
void tst_MainFormErrors::failedRunKeepsShownSpectrumWhole() {
    QFETCH(QString, change);
    MainForm form;
    MessageBoxLog boxes;
    simulateOneSpin(form, 3.0);
    const std::vector<double> shown(form.dataStore().yvector.begin(), form.dataStore().yvector.end());
    QVERIFY(breakTable(form));

    if (change == "more points") acceptParameters(form, 128, 12.0);
    if (change == "fewer points, wider") acceptParameters(form, 16, 20.0);
    if (change == "frequency") form.frequencySpinBox->setValue(600.0);
    if (change == "line width") form.lwSpinBox->setValue(3.0);

    QCOMPARE(boxes.texts, QStringList{kEmptyTableMessage});
    const DataStore& store = form.dataStore();
    QCOMPARE(store.np, 65536);
    QCOMPARE(store.frequency, 500.0);
    QCOMPARE(store.swHz, 6000.0);
    QVERIFY(std::equal(shown.begin(), shown.end(), store.yvector.begin(), store.yvector.end()));
    QVERIFY2(storeProblem(store).isEmpty(), qPrintable(storeProblem(store)));
    QVERIFY2(viewProblem(*form.plot2D).isEmpty(), qPrintable(viewProblem(*form.plot2D)));
    QVERIFY(!QApplication::overrideCursor());
    const QString problem = recoveryProblem(form, boxes);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_MainFormErrors::incrementChangeRebuildsWithoutRunning() {
    MainForm form;
    MessageBoxLog boxes;
    simulateOneSpin(form, 3.0);
    form.spinsSpinBox->setValue(3);
    const std::vector<double> shown(form.dataStore().yvector.begin(), form.dataStore().yvector.end());
    QVERIFY(breakTable(form));
    form.cellWidgetChanged(1.0);
    QCOMPARE(boxes.count(), 1);

    // The step change only rebuilds the table, so an unreadable one is
    // replaced by a fresh one, nothing is re-run, and the spectrum stays.
    form.changeTableIncrement(0.25, 1);  // as an editor's stepChanged does
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(tableProblem(form).isEmpty(), qPrintable(tableProblem(form)));
    QCOMPARE(editorAt(form, 2, 3)->singleStep(), 0.25);
    QCOMPARE(editorAt(form, 1, 1)->singleStep(), 0.1);
    QVERIFY(std::equal(shown.begin(), shown.end(), form.dataStore().yvector.begin(),
                       form.dataStore().yvector.end()));

    changeCouplingIncrement(form, 2, 3, 0.5);  // through the menu and the input dialog
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(editorAt(form, 2, 3)->singleStep(), 0.5);
    editorAt(form, 2, 3)->stepBy(4);  // the next edit re-runs normally
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(form.dataStore().parameters(2, 2), 2.0);
    QVERIFY(!std::equal(shown.begin(), shown.end(), form.dataStore().yvector.begin(),
                        form.dataStore().yvector.end()));
    const QString problem = recoveryProblem(form, boxes);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_MainFormErrors::unitSwitchAfterFailedRunIsConsistent() {
    MainForm form;
    MessageBoxLog boxes;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    simulateOneSpin(form, 3.0);
    QVERIFY(breakTable(form));
    acceptParameters(form, 128, 12.0);
    QCOMPARE(boxes.count(), 1);

    clickUnits(form);
    QCOMPARE(form.dataStore().units, 1);
    QCOMPARE(form.plot2D->xUnits, QStringLiteral("Hz"));
    QVERIFY2(storeProblem(form.dataStore()).isEmpty(), qPrintable(storeProblem(form.dataStore())));
    QVERIFY2(viewProblem(*form.plot2D).isEmpty(), qPrintable(viewProblem(*form.plot2D)));
    clickUnits(form);
    QCOMPARE(form.dataStore().units, 0);
    QVERIFY2(storeProblem(form.dataStore()).isEmpty(), qPrintable(storeProblem(form.dataStore())));

    QCOMPARE(boxes.count(), 1);
    const QString problem = recoveryProblem(form, boxes);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(form.dataStore().np, 131072);  // the accepted points apply from the next good run
}

QTEST_MAIN(tst_MainFormErrors)
#include "tst_mainform_errors.moc"
