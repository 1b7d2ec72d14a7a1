/*
 * Drives MainForm through its actions, editors and key events on small JSON systems, mostly
 * written to a temporary directory, and compares the system in the window, the files read back,
 * the undo stack and the modified mark. Two of the tests take their rows from the matching _data
 * functions; the others play one scenario each. Tests that leave unsaved changes behind on opening
 * another file keep a BoxAnswerer alive, since the window's question would otherwise wait in its
 * modal loop. editHa and several tests turn the event loop after an edit, because the edit
 * completes there.
 */
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>

#include "app/exchangepanel.h"
#include "app/mainform.h"
#include "app/moleculeeditor.h"
#include "mainformchecks.h"
#include "simulation/spinsystemfile.h"
#include "threespins.h"

// The window's system as a document: title, path, modified mark and Undo
// history belong to one file; no sequence of edits, undos, opens and saves
// writes one system's values into another's file.
class tst_Document : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    // Runs before each test function and each data row, so the windows are built under the C
    // locale, where typed text such as "2.734" has a decimal point whatever the machine's own
    // locale.
    void init() { QLocale::setDefault(QLocale::c()); }

    void savedFilesHoldWhatTheUserSaw_data();
    void savedFilesHoldWhatTheUserSaw();
    void noTwoActionsShareAShortcut();
    void undoKeysActOnTheSystemWhereverTheFocusIs();
    void refusedEntriesLeaveTheDocumentUnmodified_data();
    void refusedEntriesLeaveTheDocumentUnmodified();
    void fitRegionsDoNotOutliveTheirSpectrumOrSystem();
    void aSliderDragIsOneStep();

  private:
    QString write(const QString& name, const QByteArray& json);
    QTemporaryDir dir_;
};

namespace {

// A second system of three protons, Ha elsewhere.
const QByteArray kOther = R"({"frequency": 300, "lineWidth": 1.2, "pointsK": 32, "widthPpm": 10,
    "spins": [{"label": "Ha", "shift": 3.0}, {"label": "Hb", "shift": 3.4}, {"label": "Hc", "shift": 7.1}],
    "couplings": [{"between": ["Ha", "Hb"], "J": 7.5}]})";

// Systems are compared as JSON text, so that one comparison covers all that the writer puts into a
// file.
std::string json(const tessaly::SpinSystem& system) {
    return tessaly::spin_system_json(system);
}

// Reads the file afresh instead of asking the window, so the checks see what is on disk.
tessaly::SpinSystem load(const QString& path) {
    return tessaly::load_spin_system(QFile::encodeName(path).toStdString());
}

// The name must be the object name of an action below the window, because the pointer found is
// used as it is.
void trigger(MainForm& form, const char* name) {
    form.findChild<QAction*>(QString::fromLatin1(name))->trigger();
}

// Answers every message box the window asks while alive: `answer` for the
// one about unsaved changes, Yes or OK for any other.
class BoxAnswerer : public QObject {
  public:
    // Installed on the application object, the filter sees the Show event of any widget, so a box
    // need not be known beforehand. The answerer has to outlive the steps that may raise one.
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) { qApp->installEventFilter(this); }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }
    QStringList asked;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                asked << box->objectName();
                QMessageBox::StandardButton wanted = box->objectName() == QLatin1String("unsavedChanges")
                                                         ? answer_
                                                         : QMessageBox::Yes;
                // button() gives null for a standard button the box does not have: a box with
                // nothing but OK has no Yes, so OK is pressed there instead.
                if (!box->button(wanted)) wanted = QMessageBox::Ok;
                QPushButton* button = qobject_cast<QPushButton*>(box->button(wanted));
                // Show arrives before the box's own event loop is running, so the click is queued
                // and handled inside that loop. As the button is the receiver, the call is dropped
                // if the box is destroyed first.
                QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
            }
        return QObject::eventFilter(watched, event);
    }

  private:
    QMessageBox::StandardButton answer_;
};

// Ha's shift moved by 0.25 ppm in whichever editor shows the system.
void editHa(MainForm& form) {
    // The step is relative to the present value, so edits add up: 3.0 becomes 3.25, then 3.5.
    // These values are exact in binary and short in decimal, so they pass through an editor's text
    // unchanged.
    const double shift = form.currentSystem().groups[0].shift + 0.25;
    if (form.inMoleculeEditor())
        form.moleculeEditor()->spinTable->item(0, MoleculeEditor::ShiftColumn)->setText(QString::number(shift));
    else {
        editorAt(form, 0, 1)->setValue(shift);
        emit editorAt(form, 0, 1)->editingFinished();  // as on leaving the field
    }
    QCoreApplication::processEvents();  // the edit completes
}

}  // namespace

void tst_Document::initTestCase() {
    Q_INIT_RESOURCE(resources);
    // Points the standard paths at locations for tests, which keeps the user's own settings and
    // data out of the runs.
    QStandardPaths::setTestModeEnabled(true);
    // A failure here makes Qt Test skip the test functions, which could not write their files.
    QVERIFY(dir_.isValid());
}

// Returns the full path, or a null string if the file cannot be opened or is written short. A file
// of the same name is replaced, so each data row starts from the original systems although dir_ is
// shared by all the tests.
QString tst_Document::write(const QString& name, const QByteArray& json) {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) return QString();
    return file.fileName();
}

void tst_Document::savedFilesHoldWhatTheUserSaw_data() {
    // Steps: "A" and "B" open those files (unsaved changes discarded),
    // "edit" moves Ha, "undo", "redo", "switch" changes editor, "save",
    // "reopen" opens the present file again. Then the present file is
    // saved; the columns give Ha as each file then holds it.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("haInA");
    QTest::addColumn<double>("haInB");
    // The steps are split at single spaces, and each word must be a key of the test's action map:
    // an unknown one would yield an empty function, whose call throws.
    const auto row = [](const char* name, const char* steps, double a, double b) {
        QTest::newRow(name) << QString::fromLatin1(steps).split(QLatin1Char(' ')) << a << b;
    };
    row("open A, open B, undo", "A B undo", 2.5, 3.0);
    // The edit is discarded as B opens. If Undo reached back past the opening, the window would
    // show A's values under B's path, and the final save would put 2.5 into b.json in place of
    // 3.0.
    row("open A, edit, open B, undo", "A edit B undo", 2.5, 3.0);
    row("edit and save A, open B, undo", "A edit save B undo", 2.75, 3.0);
    row("edit, undo, redo", "A edit undo redo", 2.75, 3.0);
    row("edit in the molecule editor, back, undo", "A switch edit switch undo", 2.5, 3.0);
    row("edit, switch, undo, switch, redo", "A edit switch undo switch redo", 2.75, 3.0);
    // Reopening starts a new history, so Undo finds nothing and the saved 2.5 + 0.25 = 2.75 stays.
    row("edit, save, reopen, undo", "A edit save reopen undo", 2.75, 3.0);
    // Ha goes 3.0, 3.25, 3.5, and one Undo takes back just the second edit. A is never opened and
    // keeps 2.5.
    row("open B, edit twice, undo once", "B edit edit undo", 2.5, 3.25);
}

void tst_Document::savedFilesHoldWhatTheUserSaw() {
    QFETCH(QStringList, steps);
    QFETCH(double, haInA);
    QFETCH(double, haInB);
    // Both files are written for each row, even if its steps open just one, because both are read
    // back at the end.
    const QString a = write(QStringLiteral("a.json"), kThreeSpins);
    const QString b = write(QStringLiteral("b.json"), kOther);
    const BoxAnswerer answerer(QMessageBox::Discard);
    MainForm form;
    const QMap<QString, std::function<void()>> act = {
        {QStringLiteral("A"), [&] { QVERIFY(form.openSystem(a)); }},
        {QStringLiteral("B"), [&] { QVERIFY(form.openSystem(b)); }},
        {QStringLiteral("edit"), [&] { editHa(form); }},
        {QStringLiteral("undo"), [&] { trigger(form, "actionUndo"); }},
        {QStringLiteral("redo"), [&] { trigger(form, "actionRedo"); }},
        {QStringLiteral("switch"), [&] { trigger(form, "actionMoleculeEditor"); }},
        {QStringLiteral("save"), [&] { QVERIFY(form.fileSave()); }},
        {QStringLiteral("reopen"), [&] { QVERIFY(form.openSystem(form.currentFile())); }},
    };
    for (const QString& step : steps) {
        act[step]();
        // A QVERIFY inside a lambda returns from the lambda alone, so the failure has to be picked
        // up here; otherwise the remaining steps would run on.
        if (QTest::currentTestFailed()) QFAIL(qPrintable(step));
        QCoreApplication::processEvents();
    }
    // Taken before the save, so that a save which altered the system in the window would show up
    // as a difference too.
    const std::string shown = json(form.currentSystem());
    QVERIFY(form.fileSave());
    QCOMPARE(json(load(form.currentFile())), shown);
    QVERIFY(!form.isWindowModified());
    QCOMPARE(load(a).groups[0].shift, haInA);
    QCOMPARE(load(b).groups[0].shift, haInB);
    // Each file keeps its own settings too.
    QCOMPARE(load(a).settings.frequency, 400.0);
    QCOMPARE(load(b).settings.frequency, 300.0);
}

void tst_Document::noTwoActionsShareAShortcut() {
    // A window's shortcut would be ambiguous with any other of the window,
    // and with one of a single widget (Copy on the plot, on the line list)
    // while that widget has the focus; two widgets may each have their own.
    MainForm form;
    QMap<QKeySequence, QString> window;
    QMap<QPair<const QObject*, QKeySequence>, QString> widget;
    const QList<QAction*> actions = form.findChildren<QAction*>();
    const auto scoped = [](const QAction* a) {
        return a->shortcutContext() == Qt::WidgetShortcut || a->shortcutContext() == Qt::WidgetWithChildrenShortcut;
    };
    // The window-wide keys are gathered in a pass of their own, because an action of a single
    // widget may come earlier in the list than the window action it collides with.
    for (const QAction* action : actions) {
        if (scoped(action)) continue;
        for (const QKeySequence& key : action->shortcuts()) {
            QVERIFY2(!window.contains(key), qPrintable(key.toString() + QStringLiteral(": ") + window.value(key) +
                                                       QStringLiteral(" and ") + action->objectName()));
            window.insert(key, action->objectName());
        }
    }
    for (const QAction* action : actions) {
        if (!scoped(action)) continue;
        for (const QKeySequence& key : action->shortcuts()) {
            QVERIFY2(!window.contains(key), qPrintable(key.toString() + QStringLiteral(": ") + window.value(key) +
                                                       QStringLiteral(" and ") + action->objectName()));
            // The key is recorded together with each object the action was added to. Copy on the
            // plot and Copy on the line list thus make separate entries, while two actions with
            // one key on the same widget meet.
            for (const QObject* owner : action->associatedObjects()) {
                QVERIFY2(!widget.contains({owner, key}), qPrintable(key.toString() + QStringLiteral(": ") +
                                                                    widget.value({owner, key}) +
                                                                    QStringLiteral(" and ") + action->objectName()));
                widget.insert({owner, key}, action->objectName());
            }
        }
    }
    const auto keysOf = [&form](const char* name) {
        return form.findChild<QAction*>(QString::fromLatin1(name))->shortcuts();
    };
    // The lists are compared in order: Redo's first key, its primary shortcut, must be
    // Ctrl+Shift+Z, with Ctrl+Y second.
    QCOMPARE(keysOf("actionUndo"), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QCOMPARE(keysOf("actionRedo"),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}));
}

void tst_Document::undoKeysActOnTheSystemWhereverTheFocusIs() {
    MainForm form;
    form.show();
    // Qt matches window shortcuts in the active window, so the key clicks below would do nothing
    // before this.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(form.openSystem(write(QStringLiteral("abx.json"), kThreeSpins)));
    // Through the molecule editor and back: no step of its own.
    QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(form.inMoleculeEditor());
    QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
    QVERIFY(!form.inMoleculeEditor());
    QCOMPARE(form.undoStack()->count(), 0);

    tableSpinBox* hb = editorAt(form, 1, 1);
    hb->setFocus();
    // With the old text selected, the typed digits replace it instead of being inserted into it.
    hb->selectAll();
    QTest::keyClicks(hb, QStringLiteral("2.734"));
    QCOMPARE(hb->value(), 2.734);
    QCoreApplication::processEvents();
    QCOMPARE(form.undoStack()->count(), 1);
    QCOMPARE(form.undoStack()->undoText(), QStringLiteral("Change shift of Hb"));
    // The keystrokes were one edit: Undo gives back the value before it, not a keystroke's.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.currentSystem().groups[1].shift, 2.61);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form.currentSystem().groups[1].shift, 2.734);
    // Undone once more, so that Redo's other shortcut has a step to bring back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(form.currentSystem().groups[1].shift, 2.734);

    // In the molecule editor, a value being typed is committed, then undone.
    QTest::keyClick(&form, Qt::Key_M, Qt::ControlModifier);
    QTableWidget* spins = form.moleculeEditor()->spinTable;
    spins->setFocus();
    spins->setCurrentCell(2, MoleculeEditor::ShiftColumn);
    // Opening the cell's editor moves the focus into it, which is how the line edit is found next.
    spins->editItem(spins->item(2, MoleculeEditor::ShiftColumn));
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(field);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("4.5"));
    // No Enter is pressed first, and a line edit has an Undo of its own for this key. The system
    // must get it instead: 4.5 is committed as a step and taken back to 4.2. The Redo below proves
    // the commit, since 4.5 can return only if it was recorded.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.currentSystem().groups[2].shift, 4.2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form.currentSystem().groups[2].shift, 4.5);
}

void tst_Document::refusedEntriesLeaveTheDocumentUnmodified_data() {
    QTest::addColumn<bool>("molecule");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters for J in the molecule editor") << true << int(MoleculeEditor::JColumn) << "abc";
    QTest::newRow("letters for a shift in the molecule editor") << true << int(MoleculeEditor::ShiftColumn) << "x";
    // Ha already has 2.5, so this entry is valid but changes nothing, and it must not become an
    // undo step either.
    QTest::newRow("the same shift in the molecule editor") << true << int(MoleculeEditor::ShiftColumn) << "2.5";
    // Column 2 of the parameter table holds the couplings to the first spin.
    QTest::newRow("letters for J in the table") << false << 2 << "abc";
}

void tst_Document::refusedEntriesLeaveTheDocumentUnmodified() {
    QFETCH(bool, molecule);
    QFETCH(int, column);
    QFETCH(QString, typed);
    MainForm form;
    QVERIFY(form.openSystem(write(QStringLiteral("abx.json"), kThreeSpins)));
    const std::string opened = json(form.currentSystem());
    if (molecule) {
        trigger(form, "actionMoleculeEditor");
        // The column also tells which of the editor's two tables is meant.
        QTableWidget* table = column == MoleculeEditor::JColumn ? form.moleculeEditor()->couplingTable
                                                                : form.moleculeEditor()->spinTable;
        table->item(0, column)->setText(typed);
    } else {
        // Row 1 is Hb, the first row with a coupling editor, as the table holds the strictly lower
        // triangle; here it is the coupling of Hb to Ha.
        tableSpinBox* editor = editorAt(form, 1, column);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
    }
    QCoreApplication::processEvents();
    QCOMPARE(json(form.currentSystem()), opened);
    QVERIFY(!form.isWindowModified());
    QCOMPARE(form.undoStack()->count(), 0);
    // No BoxAnswerer is alive in this test, so a question asked here would hold it in the box's
    // loop.
    QVERIFY(form.maybeSave());  // nothing to ask about
}

void tst_Document::fitRegionsDoNotOutliveTheirSpectrumOrSystem() {
    const BoxAnswerer answerer(QMessageBox::Discard);
    MainForm form;
    QVERIFY(form.openSystem(write(QStringLiteral("abx.json"), kThreeSpins)));
    // The signal is emitted directly in place of a mouse drag on the plot, with the region's
    // limits in ppm.
    emit form.plot2D->regionPicked(2.4, 2.7);
    QCOMPARE(form.plot2D->shadedRegions().size(), 1);
    form.clearMeasuredSpectrum();
    QVERIFY(form.plot2D->shadedRegions().isEmpty());
    // Picked anew, so that opening another system has a region to remove.
    emit form.plot2D->regionPicked(4.1, 4.3);
    QVERIFY(form.openSystem(write(QStringLiteral("other.json"), kOther)));
    QVERIFY(form.plot2D->shadedRegions().isEmpty());
    QVERIFY(!form.findChild<QAction*>(QStringLiteral("actionClearFitRegions"))->isEnabled());
}

void tst_Document::aSliderDragIsOneStep() {
    MainForm form;
    // TESSALY_EXAMPLES has to be a string literal from the build, because it is joined to the file
    // name at compile time.
    QVERIFY(form.openSystem(QStringLiteral(TESSALY_EXAMPLES "/dimethylformamide.json")));
    form.applyButton->click();
    QSlider* slider = form.exchangePanel()->rateSlider(0);
    const double before = form.exchangePanel()->rateField(0)->value();
    // Marks the slider as held, so the moves that follow belong to one drag until it is released.
    slider->setSliderDown(true);
    for (int step = 1; step <= 10; ++step) {
        slider->setSliderPosition(slider->value() + 20);
        // Events are handled after each of the ten moves, giving each the chance to become a step
        // of its own; the count of 1 below shows that they were merged.
        QCoreApplication::processEvents();
    }
    slider->setSliderDown(false);
    QCoreApplication::processEvents();
    QCOMPARE(form.undoStack()->count(), 1);
    QCOMPARE(form.undoStack()->undoText(), QStringLiteral("Set rate of rotation"));
    QVERIFY(form.isWindowModified());
    trigger(form, "actionUndo");
    // The field is compared and not the slider, which has whole-number positions only.
    QCOMPARE(form.exchangePanel()->rateField(0)->value(), before);
    // Undoing the single step leads back to the state as opened, so the modified mark goes too.
    QVERIFY(!form.isWindowModified());
}

QTEST_MAIN(tst_Document)
#include "tst_document.moc"
