/*
 * Tests that changes made in the window can be undone and redone, by comparing the system's JSON
 * and the computed spectrum before and after. Table edits are simulated at once, while the
 * molecule editor's results arrive later through a signal, so the helpers wait for them where
 * needed. Counting the steps on the undo stack shows that a run of keystrokes or a whole drag is
 * recorded as one.
 */
#include <QAction>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <cmath>
#include <functional>

#include "app/mainform.h"
#include "app/moleculeeditor.h"
#include "app/tablespinbox.h"
#include "plot/plotview.h"
#include "simulation/spinsystemfile.h"
#include "threespins.h"

// Undo and Redo in the window: every change of the spin system is one step,
// taken back exactly, with the spectrum following.
class tst_Undo : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init() { QLocale::setDefault(QLocale::c()); }

    void everyChangeIsUndoneAndRedone();
    void theKeystrokesOfOneEditAreOneStep();
    void undoingToTheSavedStateClearsTheMark();
    void draggingAMarkerMovesItsShiftInOneStep();

  private:
    QString write(const QString& name, const QByteArray& json);
    QTemporaryDir dir_;
};

namespace {

tableSpinBox* editorAt(MainForm& form, int row, int column) {
    return qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(row, column));
}

std::string json(MainForm& form) {
    return tessaly::spin_system_json(form.currentSystem());
}

// Finds the action by its object name; a name the window does not have gives null and crashes the
// test.
void trigger(MainForm& form, const char* name) {
    form.findChild<QAction*>(QString::fromLatin1(name))->trigger();
}

// A molecule's spectrum comes from the runner, after the action that asked for it.
void settle(MainForm& form) {
    // Table edits have their spectrum already, so waiting for a signal would time out. For a
    // molecule, no events may be processed between the trigger and this call, or the signal could
    // pass before the spy listens. A failed QVERIFY here returns from settle alone; the caller
    // goes on, with the failure recorded.
    if (!form.inMoleculeEditor()) return;
    QSignalSpy shown(&form, &MainForm::moleculeSimulated);
    QVERIFY(shown.wait(60000));
}

// Returns a copy, so a later run cannot change a spectrum kept for comparison.
std::vector<double> spectrum(const MainForm& form) {
    const auto& y = form.dataStore().yvector;
    return std::vector<double>(y.begin(), y.end());
}

}  // namespace

void tst_Undo::initTestCase() {
    Q_INIT_RESOURCE(resources);
    QStandardPaths::setTestModeEnabled(true);
}

QString tst_Undo::write(const QString& name, const QByteArray& json) {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) return QString();
    return file.fileName();
}

void tst_Undo::everyChangeIsUndoneAndRedone() {
    // Each entry changes one thing to a value different from the opened file's, for example the
    // second shift from 2.61 to 2.7 or the coupling from 14.5 to 7.5. An entry that left the
    // system as it was would fail the check that after differs from before.
    const std::vector<std::pair<const char*, std::function<void(MainForm&)>>> changes = {
        {"a typed shift", [](MainForm& f) { editorAt(f, 1, 1)->setValue(2.7); }},
        {"a typed coupling", [](MainForm& f) { editorAt(f, 1, 2)->setValue(7.5); }},
        {"a label", [](MainForm& f) { f.parametersTable->item(0, 0)->setText(QStringLiteral("Hq")); }},
        {"the spin count", [](MainForm& f) { f.spinsSpinBox->setValue(4); }},
        {"the line width", [](MainForm& f) { f.lwSpinBox->setValue(1.5); }},
        {"the frequency", [](MainForm& f) { f.frequencySpinBox->setValue(300.0); }},
        {"a shift in the molecule editor",
         [](MainForm& f) {
             f.findChild<QAction*>(QStringLiteral("actionMoleculeEditor"))->setChecked(true);
             QSignalSpy shown(&f, &MainForm::moleculeSimulated);  // re-simulated on the worker
             // A negative shift is a value the table's editors, which start at 0, cannot hold.
             f.moleculeEditor()->spinTable->item(0, MoleculeEditor::ShiftColumn)->setText(QStringLiteral("-0.25"));
             QVERIFY(shown.wait(60000));
         }},
    };
    for (const auto& [name, change] : changes) {
        MainForm form;
        QVERIFY(form.openSystem(write(QStringLiteral("abx.json"), kThreeSpins)));
        form.applyButton->click();
        // Lets work left over from opening and simulating finish, so it does not count as part of
        // the change.
        QCoreApplication::processEvents();
        const std::string before = json(form);
        const std::vector<double> beforeSpectrum = spectrum(form);
        change(form);
        QCoreApplication::processEvents();  // the edit completes: table rebuilds, the step is recorded
        const std::string after = json(form);
        const std::vector<double> afterSpectrum = spectrum(form);
        const bool editor = form.inMoleculeEditor();
        QVERIFY2(after != before, name);

        trigger(form, "actionUndo");
        settle(form);
        QVERIFY2(json(form) == before, name);
        // Compared bit for bit: undo must lead to the same input for the simulation, not to one
        // that is merely close. In the molecule case the first spectrum was computed from the
        // table and this one by the worker.
        QVERIFY2(spectrum(form) == beforeSpectrum, name);
        // Switching editors was no step: the value goes back where it was changed.
        QVERIFY2(form.inMoleculeEditor() == editor, name);
        trigger(form, "actionRedo");
        settle(form);
        QVERIFY2(json(form) == after, name);
        QVERIFY2(spectrum(form) == afterSpectrum, name);
    }
}

void tst_Undo::theKeystrokesOfOneEditAreOneStep() {
    MainForm form;
    QVERIFY(form.openSystem(write(QStringLiteral("abx.json"), kThreeSpins)));
    const std::string before = json(form);
    // Counted after opening, so whatever opening puts on the stack does not matter.
    const int steps = form.undoStack()->count();
    for (double v : {2.6, 2.65, 2.7}) {
        editorAt(form, 0, 1)->setValue(v);
        // Events run after each value, so the three changes are handled separately and still have
        // to merge into one step. A single Undo then goes from 2.7 back to 2.5, not to 2.65.
        QCoreApplication::processEvents();
    }
    QCOMPARE(form.undoStack()->count(), steps + 1);
    trigger(form, "actionUndo");
    QCOMPARE(json(form), before);
}

void tst_Undo::undoingToTheSavedStateClearsTheMark() {
    MainForm form;
    QVERIFY(form.openSystem(write(QStringLiteral("abx.json"), kThreeSpins)));
    QVERIFY(!form.isWindowModified());
    form.lwSpinBox->setValue(2.0);
    QVERIFY(form.isWindowModified());
    // No events are processed between the edit and Undo, so the mark and the step must both be
    // right without a turn of the event loop.
    trigger(form, "actionUndo");
    QVERIFY(!form.isWindowModified());
    trigger(form, "actionRedo");
    QVERIFY(form.isWindowModified());
}

void tst_Undo::draggingAMarkerMovesItsShiftInOneStep() {
    MainForm form;
    form.show();
    // The drag is computed in pixels, so the plot must have its final size on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.openSystem(write(QStringLiteral("abx.json"), kThreeSpins)));
    form.applyButton->click();
    QVERIFY(form.plot2D->showXRange(2.0, 3.0));
    QCoreApplication::processEvents();
    const std::string before = json(form);
    const int steps = form.undoStack()->count();
    PlotView view = form.plot2D->view();
    // This is a copy of the plot's view, given the widget's size so that transform yields
    // positions in widget pixels.
    view.setSize(form.plot2D->width(), form.plot2D->height());
    const auto at = [&view](double ppm) { return view.transform(ppm, 0.0).toPoint(); };
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    // The press has to land on the marker of Hb, whose shift in the file is 2.61; the three moves
    // that follow belong to the same drag.
    QTest::mousePress(form.plot2D, Qt::LeftButton, both, at(2.61));
    for (double ppm : {2.64, 2.67, 2.70}) QTest::mouseMove(form.plot2D, at(ppm));
    QTest::mouseRelease(form.plot2D, Qt::LeftButton, both, at(2.70));
    QCoreApplication::processEvents();
    // Hb follows to a pixel, at the editor's 3 decimals; the spectrum with it.
    const double moved = editorAt(form, 1, 1)->value();
    // The mouse position is rounded to whole pixels and the value to 3 decimals, hence one pixel
    // plus half of the last digit. With 0.002 ppm per pixel, for example, 2.6975 to 2.7025 would
    // pass.
    QVERIFY2(std::fabs(moved - 2.70) <= form.plot2D->xPerPixel() + 5e-4, qPrintable(QString::number(moved)));
    // The simulation's own parameters must hold the new shift too, not just the table cell.
    QCOMPARE(form.dataStore().parameters(1, 0), moved);
    QCOMPARE(form.undoStack()->count(), steps + 1);
    trigger(form, "actionUndo");
    QCOMPARE(json(form), before);
}

QTEST_MAIN(tst_Undo)
#include "tst_undo.moc"
