/*
 * Drives the main window as a user would, through its spin boxes, table editors, menus, keys and
 * pointer, and checks what it shows and what its data store holds. The tests of the window build
 * their own MainForm, so no run carries over from one to the next. Many go through simulateOneSpin
 * or simulateSpinsAt3And5, since a value change starts a run by itself only after a first one by
 * button. Modal dialogs block the call that opens them, so their answers are armed with whenShown
 * before that call. Slots ending in _data supply the rows over which the test of the same name is
 * repeated.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "app/aboutform.h"
#include "app/linelistdock.h"
#include "app/exportdialog.h"
#include "app/mainform.h"
#include "app/parametersdialog.h"
#include "app/tablespinbox.h"
#include "dialogdriver.h"
#include "quorvex/base/exceptions.h"
#include "windowtitle.h"

namespace {

// Compared word for word in libraryErrorsAreReported. The parameter matrix has one column fewer
// than the table (3 spins: 5 table columns, 4 matrix columns), so a table cut down to its label
// column asks for a matrix with 0 columns and draws this error.
const char* const kEmptyTableMessage = "Matrix<T>::create: rows/cols cannot be <=0";

// Column 1 holds the shift and column j + 2 the coupling to spin j, which has an editor only where
// j < row. For a label or a grey blank the result is null, and most callers use it unchecked, so
// they must ask only for cells that have an editor.
tableSpinBox* editorAt(const MainForm& form, int row, int column) {
    return qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(row, column));
}

// Needs a header item in each column, because horizontalHeaderItem gives null for a column that
// never got one.
QStringList headerTexts(const QTableWidget* table) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c) texts << table->horizontalHeaderItem(c)->text();
    return texts;
}

// Returns a copy, so that a spectrum taken before a re-run can still be compared with the store
// afterwards. A reference would follow the store and compare equal to itself.
std::vector<double> spectrum(const MainForm& form) {
    const quorvex::List<double>& y = form.dataStore().yvector;
    return std::vector<double>(y.begin(), y.end());
}

// Of several equal maxima the first counts. The result is a valid index only after a run: with an
// empty spectrum it is 0, which points at nothing.
unsigned peakIndex(const MainForm& form) {
    const quorvex::List<double>& y = form.dataStore().yvector;
    return unsigned(std::max_element(y.begin(), y.end()) - y.begin());
}

// One spin at `shift` ppm, simulated with the Simulate button.
void simulateOneSpin(MainForm& form, double shift) {
    // On a form that has already run, these changes can start runs of their own. The click makes
    // the first run happen on a fresh form, where changes alone do not.
    form.spinsSpinBox->setValue(1);
    editorAt(form, 0, 1)->setValue(shift);
    form.applyButton->click();
}

// Answers the next message box over `form` and tells what it said.
struct MessageBoxWatch {
    QString title;
    QString text;
    int shown = 0;
    // The handler keeps a pointer to this object, so the watch must stay where it was built and
    // outlive the box. It reads title and text before accepting, because the code that opened the
    // box may destroy it as soon as it closes.
    explicit MessageBoxWatch(MainForm& form) {
        whenShown<QMessageBox>(&form, [this](QMessageBox* box) {
            ++shown;
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
    }
};

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared
// here. What they share is process-wide: the clipboard, the default locale, the override cursor
// and qApp. A test that changes one of these has to clear or restore it itself, as
// exitEndsEventLoop does with its connection.
class tst_MainForm : public QObject {
    Q_OBJECT

  private slots:
    // Runs once, before the first form is built. Resources linked in from a static library are not
    // registered by themselves, hence the explicit call.
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    // Runs before each test and each data row. The C locale fixes the decimal point, on which
    // compared texts such as "500.0 MHz" and "1.00 Hz" depend.
    void init() { QLocale::setDefault(QLocale::c()); }

    void startsWithDefaults();
    void menusOfferTheCommands();
    void plotHintsStayInStatusBar();
    void tableFollowsSpinCount_data();
    void tableFollowsSpinCount();
    void valuesSurviveSpinCountChanges();
    void renamedLabelRenamesHeader();
    void changedIncrementAppliesToOneKind_data();
    void changedIncrementAppliesToOneKind();
    void exitEndsEventLoop();
    void parametersDialogSetsAcquisition_data();
    void parametersDialogSetsAcquisition();
    void aboutOpensAndOkCloses();
    void printDoesNothingBeforeFirstRun();
    void printOffersOnlyPrintToFile();

    void simulateOneSpinGivesOneLine();
    void automaticRerunsOnlyAfterFirstRun_data();
    void automaticRerunsOnlyAfterFirstRun();
    void unitSwitchConvertsAbscissaAndView();
    void frequencyChangeKeepsRegionInView_data();
    void frequencyChangeKeepsRegionInView();
    void libraryErrorsAreReported_data();
    void libraryErrorsAreReported();
    void wheelStepsOnlyTheFocusedEditor();
    void tabMovesBetweenEditorsOnly();
    void labelsRenameWithF2();
    void ctrlCOnThePlotCopiesThePicture();
    void readoutShowsValuesUnderThePointer();
    void viewMenuAddsRangeCommandsLast();
    void zoomToLinesFramesEveryLine();
    void doubleClickedLabelFramesItsLines();
    void exportAsksASizeOnlyForImages();
    void readoutNamesTheLineUnderThePointer();
    void setRangeTakesTheTypedEnds();
};

void tst_MainForm::startsWithDefaults() {
    MainForm form;

    QCOMPARE(shownTitle(form), QStringLiteral("Tessaly"));
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(form.size(), QSize(661, 500));
    // A minimum size above 661 x 500 would make the layout enlarge the window beyond its specified
    // start size.
    QVERIFY(form.minimumSizeHint().width() <= 661 && form.minimumSizeHint().height() <= 500);
    QVERIFY(!form.isSimulated());
    QVERIFY(form.dataStore().yvector.empty());
    QVERIFY(form.statusBar()->currentMessage().isEmpty());

    QCOMPARE(form.spinsSpinBox->value(), 2);
    QCOMPARE(form.spinsSpinBox->minimum(), 1);
    QCOMPARE(form.spinsSpinBox->maximum(), 7);
    QCOMPARE(form.frequencySpinBox->text(), QStringLiteral("500.0 MHz"));
    QCOMPARE(form.frequencySpinBox->minimum(), 1.0);
    QCOMPARE(form.frequencySpinBox->maximum(), 10000.0);
    QCOMPARE(form.lwSpinBox->text(), QStringLiteral("1.00 Hz"));
    QCOMPARE(form.lwSpinBox->maximum(), 99.99);
    // The point spacing 500 MHz · 12 ppm / 65536 = 0.0915... Hz, not the form's
    // 0.1; Qt keeps a bound at the field's two decimals.
    QCOMPARE(form.lwSpinBox->minimum(), 0.09);
}

void tst_MainForm::menusOfferTheCommands() {
    MainForm form;
    // New menus and entries may stand between them; these keep their order.
    QStringList menus;
    // Only a menu titled &Edit is passed over. The remaining titles must match the list exactly,
    // order included.
    for (const QAction* a : form.menubar->actions())
        if (a->text() != QLatin1String("&Edit")) menus << a->text();
    QCOMPARE(menus, QStringList({"&File", "&View", "Fi&t", "Help"}));

    const QList<QAction*> file = form.menu_File->actions();
    const QList<QAction*> specified{form.actionP_arameters, form.action_Print, form.actionE_xit};
    // Starting at -1 lets one comparison catch two failures. An entry missing from the menu has
    // index -1, which is not greater than any earlier position, not even the initial one; an entry
    // out of order has an index below its predecessor's. Other entries in between do no harm:
    // positions 0, 3 and 7 pass.
    qsizetype at = -1;
    for (QAction* a : specified) {
        const qsizetype next = file.indexOf(a);
        QVERIFY2(next > at, qPrintable(a->text()));
        at = next;
    }
    QCOMPARE(file.last(), form.actionE_xit);
    // The index minus one is valid here, because the loop above has already shown that two other
    // entries come before Exit.
    QVERIFY(file[file.indexOf(form.actionE_xit) - 1]->isSeparator());
    QCOMPARE(form.actionP_arameters->text(), QStringLiteral("P&arameters"));
    QCOMPARE(form.action_Print->text(), QStringLiteral("&Print"));
    QCOMPARE(form.actionE_xit->text(), QStringLiteral("E&xit"));
    QCOMPARE(form.menuHelp->actions(), QList<QAction*>({form.action_About}));
    QCOMPARE(form.action_About->text(), QStringLiteral("&About"));
    QCOMPARE(form.applyButton->text(), QStringLiteral("Simulate"));
    QCOMPARE(form.applyButton->toolTip(), QStringLiteral("Start simulation"));
}

void tst_MainForm::plotHintsStayInStatusBar() {
    MainForm form;
    // Qt signals are public, so the test can emit the plot's signal itself and check the
    // connection to the status bar without moving a pointer. The second hint shows that a new text
    // replaces the old one instead of waiting behind it.
    emit form.plot2D->showHelp(QStringLiteral("first hint"));
    QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("first hint"));
    emit form.plot2D->showHelp(QStringLiteral("second hint"));
    QCOMPARE(form.statusBar()->currentMessage(), QStringLiteral("second hint"));
}

void tst_MainForm::tableFollowsSpinCount_data() {
    QTest::addColumn<int>("spins");
    QTest::newRow("1 spin") << 1;
    QTest::newRow("2 spins, as at start") << 2;
    QTest::newRow("7 spins") << 7;
}

void tst_MainForm::tableFollowsSpinCount() {
    QFETCH(int, spins);
    MainForm form;
    form.spinsSpinBox->setValue(spins);
    const QTableWidget* table = form.parametersTable;

    QCOMPARE(table->rowCount(), spins);
    // One column for the label, one for the shift and one per spin: 7 spins give 9 columns.
    QCOMPARE(table->columnCount(), spins + 2);
    QVERIFY(table->verticalHeader()->isHidden());
    QStringList headers{" ", "Shift / ppm"};
    // Letters run from A upwards, so the 7 spins the form allows end at G.
    for (int i = 0; i < spins; ++i) headers << QString(QChar('A' + i));
    QCOMPARE(headerTexts(table), headers);

    int couplingEditors = 0;
    for (int i = 0; i < spins; ++i) {
        const QTableWidgetItem* label = table->item(i, 0);
        QCOMPARE(label->text(), headers[i + 2]);
        QCOMPARE(label->background().color(), QColor(Qt::yellow));
        QCOMPARE(label->toolTip(), QStringLiteral("You can type a new label here"));
        QVERIFY(label->flags() & Qt::ItemIsEditable);
        QCOMPARE(editorAt(form, i, 1)->kind(), 0);
        QCOMPARE(editorAt(form, i, 1)->value(), 0.0);
        for (int j = 0; j < spins; ++j) {
            // Couplings are entered once per pair, below the diagonal: row i has an editor for the
            // earlier spins j < i. The diagonal and everything above it are grey blanks, and the
            // exact flag comparison makes sure these can be neither selected nor edited.
            if (j < i) {
                QCOMPARE(editorAt(form, i, j + 2)->kind(), 1);
                ++couplingEditors;
                continue;
            }
            QVERIFY(!table->cellWidget(i, j + 2));
            const QTableWidgetItem* blank = table->item(i, j + 2);
            QCOMPARE(blank->text(), QStringLiteral(" "));
            QCOMPARE(blank->flags(), Qt::ItemIsEnabled);
            QCOMPARE(blank->background().color(), QColor(Qt::lightGray));
        }
    }
    // Counts the pairs: 7 spins give 7 * 6 / 2 = 21 editors, 2 spins give 1, and a single spin
    // gives none.
    QCOMPARE(couplingEditors, spins * (spins - 1) / 2);
}

void tst_MainForm::valuesSurviveSpinCountChanges() {
    MainForm form;
    editorAt(form, 0, 1)->setValue(1.5);
    editorAt(form, 1, 1)->setValue(2.25);
    editorAt(form, 1, 2)->setValue(7.0);

    form.spinsSpinBox->setValue(3);
    QCOMPARE(editorAt(form, 0, 1)->value(), 1.5);
    QCOMPARE(editorAt(form, 1, 1)->value(), 2.25);
    QCOMPARE(editorAt(form, 1, 2)->value(), 7.0);
    QCOMPARE(form.parametersTable->item(2, 0)->text(), QStringLiteral("C"));
    QCOMPARE(editorAt(form, 2, 1)->value(), 0.0);

    // Gives the third row a label, a shift and a coupling that all differ from the defaults, then
    // drops and restores that row. Anything remembered from it would show up in the checks below.
    form.parametersTable->item(2, 0)->setText(QStringLiteral("Hx"));
    editorAt(form, 2, 1)->setValue(3.0);
    editorAt(form, 2, 3)->setValue(4.0);
    form.spinsSpinBox->setValue(2);
    form.spinsSpinBox->setValue(3);

    // The dropped row comes back fresh; the others are untouched.
    QCOMPARE(headerTexts(form.parametersTable), QStringList({" ", "Shift / ppm", "A", "B", "C"}));
    QCOMPARE(editorAt(form, 2, 1)->value(), 0.0);
    QCOMPARE(editorAt(form, 2, 2)->value(), 0.0);
    QCOMPARE(editorAt(form, 2, 3)->value(), 0.0);
    QCOMPARE(editorAt(form, 1, 2)->value(), 7.0);

    // The matrix leaves out the label column, so table column c becomes matrix column c - 1: the
    // coupling typed in table cell (1, 2) is read back as p(1, 1), and the shifts fill column 0.
    form.readParameters();
    const quorvex::Matrix<double>& p = form.dataStore().parameters;
    QCOMPARE(p.rows(), 3u);
    QCOMPARE(p.cols(), 4u);
    QCOMPARE(p(0, 0), 1.5);
    QCOMPARE(p(1, 0), 2.25);
    QCOMPARE(p(1, 1), 7.0);
    QCOMPARE(p(0, 1), 0.0);  // a grey blank reads as 0
}

void tst_MainForm::renamedLabelRenamesHeader() {
    MainForm form;
    form.show();
    QTableWidget* table = form.parametersTable;
    table->editItem(table->item(1, 0));
    QLineEdit* editor = nullptr;
    // The search goes through all descendants, so it also finds the line edits inside the spin
    // boxes. The label's editor is the one whose parent is not a spin box.
    for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget())) editor = e;
    }
    QVERIFY(editor);

    // Commit the way a user does: the table rebuilds itself while its item
    // view is still finishing this very edit.
    editor->setText(QStringLiteral("Hb"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets work left queued by the Return key run before the table is read. The items are looked
    // up afresh below, since pointers taken before the rebuild might no longer be valid.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QCOMPARE(headerTexts(table), QStringList({" ", "Shift / ppm", "A", "Hb"}));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Hb"));
    QCOMPARE(table->item(1, 0)->background().color(), QColor(Qt::yellow));
    QCOMPARE(form.dataStore().labels, QStringList({"A", "Hb"}));

    // A given name survives an added spin, and the new column still gets the letter of its
    // position, C, although B is no longer in use.
    form.spinsSpinBox->setValue(3);
    QCOMPARE(headerTexts(table), QStringList({" ", "Shift / ppm", "A", "Hb", "C"}));
}

void tst_MainForm::changedIncrementAppliesToOneKind_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<double>("couplingStep");
    QTest::newRow("confirmed") << true << 0.5;
    QTest::newRow("cancelled") << false << 1.0;
}

void tst_MainForm::changedIncrementAppliesToOneKind() {
    QFETCH(bool, confirm);
    QFETCH(double, couplingStep);
    MainForm form;
    form.spinsSpinBox->setValue(3);
    editorAt(form, 2, 2)->setValue(3.0);

    // Armed ahead of the event, since a menu or dialog run modally blocks inside sendEvent. The
    // handler for the input dialog is armed from within the menu's, so it begins to watch only
    // after the last menu entry has been chosen.
    whenShown<QMenu>(&form, [&form, confirm](QMenu* menu) {
        menu->setActiveAction(menu->actions().last());
        QTest::keyClick(menu, Qt::Key_Return);
        whenShown<QInputDialog>(&form, [confirm](QInputDialog* dialog) {
            dialog->setDoubleValue(0.5);
            confirm ? dialog->accept() : dialog->reject();
        });
    });
    tableSpinBox* coupling = editorAt(form, 2, 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), coupling->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(coupling, &event);

    // The step was changed from a single coupling editor, yet all three couplings must take it
    // while the shifts keep 0.1. After a cancel the couplings stay at 1.0. The value 3.0 must not
    // move in either case.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(editorAt(form, i, 1)->singleStep(), 0.1);
        for (int j = 0; j < i; ++j) QCOMPARE(editorAt(form, i, j + 2)->singleStep(), couplingStep);
    }
    QCOMPARE(editorAt(form, 2, 2)->value(), 3.0);
}

void tst_MainForm::exitEndsEventLoop() {
    MainForm form;
    form.show();
    // Ties the end of the event loop to the closing of the last window. The connection belongs to
    // qApp, which outlives this test, so it is cut again below; otherwise a window closed in a
    // later test could still call quit.
    const QMetaObject::Connection quit =
        connect(qApp, &QGuiApplication::lastWindowClosed, qApp, &QCoreApplication::quit);
    // A zero timer fires only once exec is running. Triggered directly, the action would close the
    // form before there is a loop to end, and exec might then never return.
    QTimer::singleShot(0, form.actionE_xit, &QAction::trigger);

    const int code = QApplication::exec();

    disconnect(quit);
    QCOMPARE(code, 0);
    QVERIFY(!form.isVisible());
}

void tst_MainForm::parametersDialogSetsAcquisition_data() {
    QTest::addColumn<bool>("simulatedBefore");
    QTest::addColumn<int>("pointsK");
    QTest::addColumn<double>("widthPpm");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<double>("minimumWidth");
    QTest::addColumn<double>("lineWidth");
    QTest::addColumn<int>("np");

    // 500 · 12 / 131072 = 0.0457763671875 Hz, shown with two decimals.
    QTest::newRow("cancel changes nothing") << false << 128 << 12.0 << false << 0.09 << 1.0 << 65536;
    QTest::newRow("128 K, 12 ppm") << false << 128 << 12.0 << true << 0.05 << 1.0 << 131072;
    // 500 MHz * 99.9 ppm / 1024 points = 48.779... Hz, which two decimals turn into 48.78. The
    // line width of 1.00 Hz lies below this new minimum and is raised to it.
    QTest::newRow("coarse points raise the width") << false << 1 << 99.9 << true << 48.78 << 48.78 << 1024;
    QTest::newRow("after a run it re-runs") << true << 128 << 12.0 << true << 0.05 << 1.0 << 131072;
}

void tst_MainForm::parametersDialogSetsAcquisition() {
    QFETCH(bool, simulatedBefore);
    QFETCH(int, pointsK);
    QFETCH(double, widthPpm);
    QFETCH(bool, accept);
    QFETCH(double, minimumWidth);
    QFETCH(double, lineWidth);
    QFETCH(int, np);
    MainForm form;
    if (simulatedBefore) simulateOneSpin(form, 5.0);

    int shownPoints = 0;
    double shownWidth = 0.0;
    QString title;
    // Reads the fields before changing them, so the test also sees that the dialog opens with the
    // settings in force, 64 K points and 12 ppm.
    whenShown<parametersDialog>(&form, [&](parametersDialog* dialog) {
        title = dialog->windowTitle();
        shownPoints = dialog->npSpinBox->value();
        shownWidth = dialog->swSpinBox->value();
        dialog->npSpinBox->setValue(pointsK);
        dialog->swSpinBox->setValue(widthPpm);
        (accept ? dialog->okButton : dialog->cancelButton)->click();
    });
    form.actionP_arameters->trigger();

    QCOMPARE(title, QStringLiteral("Parameters"));
    QCOMPARE(shownPoints, 64);
    QCOMPARE(shownWidth, 12.0);
    QCOMPARE(form.lwSpinBox->minimum(), minimumWidth);
    QCOMPARE(form.lwSpinBox->value(), lineWidth);
    // Without an earlier run, accepting the dialog must not start one, so the spectrum is still
    // empty and the test simulates by hand. In the row with an earlier run nothing is clicked
    // here, so the sizes below can only be right if the dialog itself caused the re-run.
    if (!simulatedBefore) {
        QVERIFY(form.dataStore().yvector.empty());
        simulateOneSpin(form, 5.0);
    }
    QCOMPARE(form.dataStore().np, np);
    QCOMPARE(int(form.dataStore().yvector.size()), np);
    QCOMPARE(form.dataStore().swHz, 500.0 * (accept ? widthPpm : 12.0));
}

void tst_MainForm::aboutOpensAndOkCloses() {
    MainForm form;
    QWidget* parent = nullptr;
    bool wasVisible = false;
    // The facts are noted while the dialog is open, because it may not exist any more once the
    // trigger returns.
    whenShown<aboutForm>(&form, [&](aboutForm* about) {
        parent = about->parentWidget();
        wasVisible = about->isVisible();
        about->okButton->click();
    });
    form.action_About->trigger();  // returns once the dialog is closed

    QVERIFY(wasVisible);
    QCOMPARE(parent, &form);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_MainForm::printDoesNothingBeforeFirstRun() {
    bool dialogShown = false;
    MainForm form;
    // Works in both cases. If a dialog did open, trigger would block and the timer would fire
    // inside the dialog's own loop and close it. If none opens, the timer is still pending
    // afterwards and processEvents runs it, finding no modal widget.
    QTimer::singleShot(0, &form, [&dialogShown] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            dialogShown = true;
            w->close();
        }
    });
    form.action_Print->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!dialogShown);
}

void tst_MainForm::printOffersOnlyPrintToFile() {
    MainForm form;
    form.show();
    simulateOneSpin(form, 5.0);
    // Taken before printing and compared after the rejected dialog: preparing a landscape page
    // must leave the plot on the screen with its own size and view.
    const QSize plotSize = form.plot2D->size();
    const double viewXMax = form.plot2D->viewXMax();

    QAbstractPrintDialog::PrintDialogOptions options;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    whenShown<QPrintDialog>(&form, [&](QPrintDialog* dialog) {
        options = dialog->options();
        orientation = dialog->printer()->pageLayout().orientation();
        dialog->reject();
    });
    form.action_Print->trigger();

    QCOMPARE(options, QAbstractPrintDialog::PrintDialogOptions(QAbstractPrintDialog::PrintToFile));
    QCOMPARE(orientation, QPageLayout::Landscape);
    QCOMPARE(form.plot2D->size(), plotSize);
    QCOMPARE(form.plot2D->viewXMax(), viewXMax);
}

void tst_MainForm::simulateOneSpinGivesOneLine() {
    MainForm form;
    simulateOneSpin(form, 5.0);

    QVERIFY(form.isSimulated());
    // No override cursor may be left on the application's stack once a run is over, or the whole
    // program would keep showing it.
    QVERIFY(!QApplication::overrideCursor());
    const DataStore& store = form.dataStore();
    QCOMPARE(store.np, 65536);
    QCOMPARE(store.frequency, 500.0);
    QCOMPARE(store.swHz, 6000.0);
    QCOMPARE(int(store.yvector.size()), 65536);
    QCOMPARE(int(store.xvector.size()), 65536);
    // One line of amplitude 1/2 at the point nearest 5 ppm = 2500 Hz.
    const unsigned peak = peakIndex(form);
    // The spacing is 0.09155... Hz, so 2500 Hz falls at 27306.67 points and the nearest one is
    // 27307, at 2500.03 Hz. The line can therefore miss its exact frequency by up to half a
    // spacing, which is the tolerance used here.
    const double resolution = 6000.0 / 65536;
    QVERIFY2(std::abs(peak * resolution - 2500.0) <= resolution / 2, qPrintable(QString::number(peak)));
    QCOMPARE(store.yvector[peak], 0.5);
    QCOMPARE(store.xvector[peak], peak * 12.0 / 65536);
    // The axis ends at the last point, 65535 * 12 / 65536 = 11.9998 ppm, one spacing short of the
    // full 12 ppm.
    QCOMPARE(form.plot2D->viewXMax(), store.xvector[65535]);
    QCOMPARE(form.dataStore().labels, QStringList({"A"}));
}

void tst_MainForm::automaticRerunsOnlyAfterFirstRun_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("shift") << "shift";
    QTest::newRow("line width") << "line width";
    QTest::newRow("frequency") << "frequency";
    QTest::newRow("spin count") << "spin count";
}

void tst_MainForm::automaticRerunsOnlyAfterFirstRun() {
    QFETCH(QString, change);
    MainForm form;
    form.spinsSpinBox->setValue(1);
    editorAt(form, 0, 1)->setValue(5.0);
    // Each round sets a different value, because a spin box given the value it already has reports
    // no change. The shift, for example, goes from 5.0 to 5.5 in round 1, before the first run,
    // and to 6.0 in round 2, after it.
    auto makeChange = [&form, &change](int round) {
        if (change == "shift") editorAt(form, 0, 1)->setValue(5.0 + 0.5 * round);
        if (change == "line width") form.lwSpinBox->setValue(1.0 + round);
        if (change == "frequency") form.frequencySpinBox->setValue(500.0 + 100.0 * round);
        if (change == "spin count") form.spinsSpinBox->setValue(1 + round);
    };

    makeChange(1);
    QVERIFY(form.dataStore().yvector.empty());

    form.applyButton->click();
    const std::vector<double> before = spectrum(form);
    makeChange(2);
    QCOMPARE_NE(spectrum(form), before);
    QVERIFY(!QApplication::overrideCursor());
}

void tst_MainForm::unitSwitchConvertsAbscissaAndView() {
    MainForm form;
    simulateOneSpin(form, 5.0);
    Plot2DWidget* plot = form.plot2D;
    const double xMin = plot->viewXMin(), xMax = plot->viewXMax();
    const double yMin = plot->viewYMin(), yMax = plot->viewYMax();

    // Sent from the plot, the way a switch made there reaches the form. The abscissa and the
    // horizontal view are both multiplied by the 500 Hz that one ppm is worth at 500 MHz, so the
    // same region stays in view; the heights are untouched.
    emit plot->changeUnits(1);
    QCOMPARE(form.dataStore().units, 1);
    QCOMPARE(plot->xUnits, QStringLiteral("Hz"));
    QCOMPARE(form.dataStore().xvector[65535], 65535 * 6000.0 / 65536);
    QCOMPARE(plot->viewXMax(), 500.0 * xMax);
    QCOMPARE(plot->viewYMax(), yMax);

    emit plot->changeUnits(0);
    QCOMPARE(plot->xUnits, QStringLiteral("ppm"));
    QCOMPARE(form.dataStore().xvector[65535], 65535 * 12.0 / 65536);
    QCOMPARE(plot->viewXMin(), xMin);
    QCOMPARE(plot->viewXMax(), xMax);
    QCOMPARE(plot->viewYMin(), yMin);
}

void tst_MainForm::frequencyChangeKeepsRegionInView_data() {
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("viewFactor");
    QTest::newRow("ppm: the view stays") << 0 << 1.0;
    // A ppm is worth 500 Hz before and 600 Hz after the change, so a view measured in Hz has to
    // grow by 1.2 to show the same region.
    QTest::newRow("Hz: the view follows") << 1 << 600.0 / 500.0;
}

void tst_MainForm::frequencyChangeKeepsRegionInView() {
    QFETCH(int, units);
    QFETCH(double, viewFactor);
    MainForm form;
    simulateOneSpin(form, 5.0);
    if (units != 0) form.changeUnits(units);
    const unsigned peak = peakIndex(form);
    const double xMax = form.plot2D->viewXMax();

    form.frequencySpinBox->setValue(600.0);

    QCOMPARE(form.dataStore().frequency, 600.0);
    // The width stays 12 ppm, now 600 * 12 = 7200 Hz. Position and spacing grow by the same
    // factor, 3000 Hz / (7200 Hz / 65536) = 27306.67 as before, so the peak keeps its index.
    QCOMPARE(form.dataStore().swHz, 7200.0);
    QCOMPARE(peakIndex(form), peak);  // the line stays at 5 ppm
    QCOMPARE(form.plot2D->viewXMax(), viewFactor * xMax);
}

void tst_MainForm::libraryErrorsAreReported_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("Simulate button") << "Simulate button";
    // Automatic re-runs report like the button does.
    QTest::newRow("table value") << "table value";
    QTest::newRow("line width") << "line width";
    QTest::newRow("frequency") << "frequency";
    QTest::newRow("parameters dialog") << "parameters dialog";
}

void tst_MainForm::libraryErrorsAreReported() {
    QFETCH(QString, change);
    const bool button = change == "Simulate button";
    MainForm form;
    if (!button) simulateOneSpin(form, 5.0);
    // A table without value columns cannot be read, and the failed read
    // leaves no parameters behind for the runs that do not read the table.
    form.parametersTable->setColumnCount(1);
    QVERIFY_THROWS_EXCEPTION(quorvex::InvalidParameter, form.readParameters());
    // Set up only after the direct call above, which throws to its caller and shows no box. From
    // here on the same error has to arrive as exactly one message box.
    MessageBoxWatch box(form);

    if (button) form.applyButton->click();
    // Called directly, because cutting the table to one column has removed the editors whose
    // change would normally lead here.
    if (change == "table value") form.cellWidgetChanged(1.0);
    if (change == "line width") form.lwSpinBox->setValue(2.0);
    if (change == "frequency") form.frequencySpinBox->setValue(600.0);
    if (change == "parameters dialog") {
        // The settings are accepted unchanged, which is enough to start a re-run after an earlier
        // simulation. The message box that follows is answered by the watch armed above.
        whenShown<parametersDialog>(&form, [](parametersDialog* dialog) { dialog->accept(); });
        form.actionP_arameters->trigger();
    }

    QCOMPARE(box.shown, 1);
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.text, QString::fromLatin1(kEmptyTableMessage));
    // A failed first run leaves the form not simulated and without a spectrum. A failed re-run
    // keeps the state and the spectrum of the run before it.
    QCOMPARE(form.isSimulated(), !button);
    QCOMPARE(form.dataStore().yvector.empty(), button);
    QVERIFY(!QApplication::overrideCursor());
}

// Scrolling a long table with the wheel passes over its editors: only the
// one with the keyboard focus steps, and the table scrolls instead.
void tst_MainForm::wheelStepsOnlyTheFocusedEditor() {
    MainForm form;
    form.resize(700, 500);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.spinsSpinBox->setValue(7);
    form.applyButton->click();
    // The revision shows whether anything was computed anew: it must stand still while the wheel
    // passes over the editor and differ once a step has been made.
    const unsigned revision = form.dataStore().revision;
    tableSpinBox* editor = editorAt(form, 6, 3);
    QVERIFY(editor);
    const double before = editor->value();
    // Sends one notch of a usual mouse wheel, 120 units upwards, to the middle of the widget and
    // tells whether the event was accepted. An ignored wheel event is what lets Qt hand it on to
    // the parent, here the table.
    auto turnWheel = [](QWidget* target) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent up(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &up);
        return up.isAccepted();
    };

    form.applyButton->setFocus();
    QVERIFY(!editor->hasFocus());
    QVERIFY2(!turnWheel(editor), "an unfocused editor must leave the wheel to the table");
    QCOMPARE(editor->value(), before);
    QCOMPARE(form.dataStore().revision, revision);

    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    turnWheel(editor);
    QCOMPARE(editor->value(), before + form.dataStore().couplingIncrement);
    QCOMPARE_NE(form.dataStore().revision, revision);
}

// Tab walks the editors row by row; the grey blanks and the labels take no focus.
void tst_MainForm::tabMovesBetweenEditorsOnly() {
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.spinsSpinBox->setValue(3);
    // For three spins these are six editors, row by row: the shift of A; shift and one coupling of
    // B; shift and two couplings of C.
    QList<QWidget*> expected;
    for (int row = 0; row < 3; ++row)
        for (int column = 1; column <= row + 1; ++column) expected << editorAt(form, row, column);
    expected.first()->setFocus();
    QTRY_VERIFY(expected.first()->hasFocus());
    // The spin box's line edit may hold the focus on the editor's behalf.
    auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        return w && !qobject_cast<tableSpinBox*>(w) && qobject_cast<tableSpinBox*>(w->parentWidget())
                   ? w->parentWidget()
                   : w;
    };
    // Starts with the editor focused above, so five Tab presses complete the list of six. The keys
    // go to whichever widget really holds the focus, which may be the inner line edit.
    QList<QWidget*> visited{focused()};
    for (int k = 1; k < expected.size(); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << focused();
    }
    QCOMPARE(visited, expected);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focused(), expected[expected.size() - 2]);
}

void tst_MainForm::labelsRenameWithF2() {
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTableWidget* table = form.parametersTable;
    table->setFocus();
    table->setCurrentCell(1, 0);
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit* editor = table->findChild<QLineEdit*>();
    QTRY_VERIFY(editor && editor->isVisible());
    // Selecting the old text makes the typed letters replace it instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("CH"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Column 3 belongs to the second spin, after the label, the shift and A. The check retries
    // because the rename may need the event loop to reach the header.
    QTRY_COMPARE(headerTexts(table).at(3), QStringLiteral("CH"));
}

void tst_MainForm::ctrlCOnThePlotCopiesThePicture() {
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    simulateOneSpin(form, 4.0);
    // Emptied first, so that a picture left by something else cannot pass for the copied one.
    QApplication::clipboard()->clear();
    QTest::mouseClick(form.plot2D, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(form.plot2D->hasFocus());
    QTest::keyClick(form.plot2D, Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image();
    // The widget's size is in logical pixels and the picture's in device pixels; at a ratio of 2
    // the picture is twice as wide and high.
    QCOMPARE(copied.size(), form.plot2D->size() * form.plot2D->devicePixelRatio());
    // Both pictures are brought to the same format without alpha, so only visible colours are
    // compared.
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
             form.plot2D->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

// One spin at 3 ppm at 500 MHz lies on the point 1500 Hz / (6000 Hz / 65536) = 16384.
void tst_MainForm::readoutShowsValuesUnderThePointer() {
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    simulateOneSpin(form, 3.0);
    Plot2DWidget* plot = form.plot2D;
    // The shift axis runs from right to left, so the upper end of the range, 3.0, is at pixel 0.
    plot->setRange(1.0, 3.0, plot->viewYMin(), plot->viewYMax());  // 3 ppm at the left edge
    QTest::mouseMove(plot, QPoint(0, plot->height() / 2));
    const double peak = form.dataStore().yvector[16384];
    QCOMPARE(peak, *std::max_element(form.dataStore().yvector.begin(), form.dataStore().yvector.end()));
    // On the line itself: the readout names it too.
    QCOMPARE(form.readout()->text(),
             QStringLiteral("δ 3.0000 ppm   ν 1500.00 Hz   I %1   line 1500.00 Hz A α→β").arg(peak, 0, 'g', 4));
    // The same place read in Hz.
    form.changeUnits(1);
    // The pointer already rests on pixel 0 from the first half of the test. Going to pixel 1 and
    // back makes the second call a real move, which updates the readout in the new unit.
    QTest::mouseMove(plot, QPoint(1, plot->height() / 2));
    QTest::mouseMove(plot, QPoint(0, plot->height() / 2));
    QVERIFY2(form.readout()->text().startsWith(QStringLiteral("δ 3.0000 ppm   ν 1500.00 Hz")),
             qPrintable(form.readout()->text()));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plot, &leave);
    QVERIFY(form.readout()->text().isEmpty());
}

void tst_MainForm::viewMenuAddsRangeCommandsLast() {
    MainForm form;
    const QList<QAction*> view = form.menuView->actions();
    // Guards the index size - 2 below and leaves room for entries between the line list at the top
    // and the two range commands at the end.
    QCOMPARE_GE(view.size(), 4);
    QCOMPARE(view.first(), form.lineList()->toggleViewAction());
    QCOMPARE(view[view.size() - 2]->objectName(), QStringLiteral("actionZoomToLines"));
    QCOMPARE(view.last()->objectName(), QStringLiteral("actionSetRange"));
    QCOMPARE(view.last()->text(), QStringLiteral("Set &Range…"));
}

// Spins at 3 and 5 ppm: every point above 0.1 % of the tallest lies in the
// view, which is little wider than the 2 ppm between the lines.
// Shown, with spins A at 3 and B at 5 ppm coupled by `j`, simulated.
static void simulateSpinsAt3And5(MainForm& form, double j) {
    // The form is shown first, so that the plot and the table have their real geometry before the
    // tests rely on views and click positions.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.spinsSpinBox->setValue(2);
    editorAt(form, 0, 1)->setValue(3.0);
    editorAt(form, 1, 1)->setValue(5.0);
    editorAt(form, 1, 2)->setValue(j);
    form.applyButton->click();
}

void tst_MainForm::zoomToLinesFramesEveryLine() {
    MainForm form;
    simulateSpinsAt3And5(form, 0.0);
    const Plot2DWidget* plot = form.plot2D;
    for (int units : {0, 1}) {
        form.changeUnits(units);
        form.zoomToLines();
        // The limits are written in ppm and scaled to the axis: the span must lie between 2 and
        // 2.5 ppm, or between 1000 and 1250 Hz.
        const double unit = units ? 500.0 : 1.0;
        const DataStore& store = form.dataStore();
        const double tallest = *std::max_element(store.yvector.begin(), store.yvector.end());
        for (unsigned k = 0; k < store.yvector.size(); ++k) {
            if (store.yvector[k] <= 1e-3 * tallest) continue;
            QVERIFY2(store.xvector[k] >= plot->viewXMin() && store.xvector[k] <= plot->viewXMax(),
                     qPrintable(QString::number(store.xvector[k])));
        }
        // The lower bound says that both lines fit, the upper one that the view really was
        // narrowed; the full 12 ppm would also contain every line.
        QVERIFY2(plot->xSpan() > 2.0 * unit && plot->xSpan() < 2.5 * unit,
                 qPrintable(QString::number(plot->xSpan())));
    }
}

// A double click on a label frames that spin's lines, in either unit, and
// leaves the label as it was.
void tst_MainForm::doubleClickedLabelFramesItsLines() {
    MainForm form;
    simulateSpinsAt3And5(form, 7.0);
    const Plot2DWidget* plot = form.plot2D;
    QTableWidget* table = form.parametersTable;
    for (int units : {0, 1}) {
        form.changeUnits(units);
        const double unit = units ? 500.0 : 1.0;
        // Row 1, column 0 is the label of B. The click goes to the viewport, because that is the
        // widget that receives a table's mouse events and whose coordinates visualItemRect uses.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 0)).center());
        // B's doublet: 7 Hz wide, framed with its line shapes; A's lines out of view.
        QVERIFY2(plot->viewXMin() < 5.0 * unit && plot->viewXMax() > 5.0 * unit,
                 qPrintable(QString::number(plot->viewXMin())));
        // 0.05 ppm is 25 Hz: room for the 7 Hz doublet and the feet of its lines, but far less
        // than the 1000 Hz to A.
        QVERIFY2(plot->xSpan() < 0.05 * unit, qPrintable(QString::number(plot->xSpan())));
        QCOMPARE_GT(plot->viewXMin(), 3.0 * unit);
    }
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("B"));
    // Only direct children count, because the line edits inside the spin boxes are also below the
    // viewport, one level deeper.
    QVERIFY(!table->viewport()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly));  // no label editor
}

// Over a line the readout names it: its frequency, group and spin flip;
// between lines, none.
void tst_MainForm::readoutNamesTheLineUnderThePointer() {
    MainForm form;
    simulateSpinsAt3And5(form, 7.0);
    // B's doublet at 2500 ± 3.5 Hz; A's at 1500 ± 3.5 Hz (AX: weakly coupled).
    form.showReadout(2503.5 / 500.0);
    const QString over = form.readout()->text();
    // The coupling pushes the line slightly outwards, to 2000 + sqrt(1000² + 7²) / 2 + 3.5 =
    // 2503.51 Hz, so the last digit is left open. The pattern asks for one spin state per group on
    // either side of the arrow but does not fix which, and it must end the text.
    QVERIFY2(over.contains(QRegularExpression(QStringLiteral("line 2503\\.5\\d Hz B [αβ]{2}→[αβ]{2}$"))),
             qPrintable(over));
    // 4 ppm is 2000 Hz, midway between the doublets and almost 500 Hz from the nearest line.
    form.showReadout(4.0);
    QVERIFY2(!form.readout()->text().contains(QStringLiteral("line")), qPrintable(form.readout()->text()));
}

// A PDF is a paper page and text has no size: only PNG and SVG take one.
void tst_MainForm::exportAsksASizeOnlyForImages() {
    ExportDialog dialog(nullptr, QSize(800, 600));
    for (int k = 0; k < dialog.formatBox->count(); ++k) {
        // Choosing the format is what switches the size fields, so they are checked after each
        // choice, including a change back from an image to a format without a size.
        dialog.formatBox->setCurrentIndex(k);
        const QString suffix = dialog.suffix();
        const bool image = suffix == QLatin1String("png") || suffix == QLatin1String("svg");
        QVERIFY2(dialog.widthBox->isEnabled() == image && dialog.heightBox->isEnabled() == image,
                 qPrintable(suffix));
    }
}

void tst_MainForm::setRangeTakesTheTypedEnds() {
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    simulateOneSpin(form, 3.0);
    QStringList labels;
    // Builds a handler that notes the dialog's label, types the value and accepts. The value is
    // captured by copy, since the handler runs after this call has returned; the list is captured
    // by reference and must outlive both dialogs.
    auto type = [&labels](double value) {
        return [&labels, value](QInputDialog* dialog) {
            labels << dialog->labelText();
            dialog->setDoubleValue(value);
            dialog->accept();
        };
    };
    // Both dialogs have the same type, so the second handler is armed only once the first dialog
    // has been answered. Armed together, they could both react to the first one.
    whenShown<QInputDialog>(&form, [&](QInputDialog* dialog) {
        type(2.5)(dialog);
        whenShown<QInputDialog>(&form, type(4.25));
    });
    form.setViewRange();
    QCOMPARE(labels, QStringList({"From (ppm):", "To (ppm):"}));
    QCOMPARE(form.plot2D->viewXMin(), 2.5);
    QCOMPARE(form.plot2D->viewXMax(), 4.25);
}

// Supplies main with a QApplication, which widgets need. The generated moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_MainForm)
#include "tst_mainform.moc"
