/*
 * Drives the main window through opening, saving, refusing and closing spin-system files. The
 * tests write JSON into one temporary directory, load it through openSystem, then compare the
 * table, the settings, the title and the files on disk with what was written. Message boxes block
 * the call that raises them, so their answers are set up before that call. Each test has its own
 * window, but the directory and the application settings are shared by all of them.
 */
#include <QAbstractButton>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/linelistdock.h"
#include "app/mainform.h"
#include "app/tablespinbox.h"
#include "dialogdriver.h"
#include "threespins.h"
#include "simulation/spinsystemfile.h"
#include "windowtitle.h"

// Spin-system files in the window: open fills what a user would type, save
// writes what open reads back, and a file the window cannot show changes nothing.
class tst_SystemFiles : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init() { QLocale::setDefault(QLocale::c()); }

    void openFillsTableAndSettings();
    void saveThenOpenGivesTheSameSystem();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void editsMarkTheTitleUntilSaved();
    void openingAsksAboutUnsavedChanges_data();
    void openingAsksAboutUnsavedChanges();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();

  private:
    QString write(const QString& name, const QByteArray& json);
    QTemporaryDir dir_;
};

namespace {

// Reads the number in a table cell. Cells without an editor give -1.0, which matches none of the
// expected values, so a missing editor fails the comparison instead of crashing.
double editorValue(const MainForm& form, int row, int column) {
    const auto* editor = qobject_cast<const tableSpinBox*>(form.parametersTable->cellWidget(row, column));
    return editor ? editor->value() : -1.0;
}

// Null where the cell holds no editor; the callers use the result unchecked, so they must name a
// cell that has one.
tableSpinBox* editorAt(const MainForm& form, int row, int column) {
    return qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(row, column));
}

}  // namespace

void tst_SystemFiles::initTestCase() {
    Q_INIT_RESOURCE(resources);
    QStandardPaths::setTestModeEnabled(true);  // the recent-file list goes to a scratch place
    // QSettings() takes its location from the organization name, so the name comes first and
    // clear() then empties the tests' own scope. The recent-file check below can thus be met just
    // by a file opened in this run.
    QCoreApplication::setOrganizationName(QStringLiteral("TessalyTest"));
    QSettings().clear();
}

// Opening with WriteOnly truncates, so a test that writes abx.json again gets the original values
// back even if an earlier one saved over it. The file is closed when the function returns, before
// the caller opens the path.
QString tst_SystemFiles::write(const QString& name, const QByteArray& json) {
    QFile file(dir_.filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(json);
    return file.fileName();
}

void tst_SystemFiles::openFillsTableAndSettings() {
    MainForm form;
    QCOMPARE(shownTitle(form), QStringLiteral("Tessaly"));
    QVERIFY(form.openSystem(write("abx.json", kThreeSpins)));
    QCOMPARE(form.spinsSpinBox->value(), 3);
    QCOMPARE(form.frequencySpinBox->value(), 400.0);
    QCOMPARE(form.lwSpinBox->value(), 0.8);
    QCOMPARE(form.settings().pointsK, 32);
    QCOMPARE(form.settings().widthPpm, 10.0);
    // Column 0 holds the labels, column 1 the shifts, and the couplings start at column 2, one
    // column per spin. Column 3 is therefore headed by the second spin, Hb, and cell (2, 3) is the
    // coupling between Hx and Hb.
    QCOMPARE(form.parametersTable->item(2, 0)->text(), QStringLiteral("Hx"));
    QCOMPARE(form.parametersTable->horizontalHeaderItem(3)->text(), QStringLiteral("Hb"));
    QCOMPARE(editorValue(form, 0, 1), 2.5);
    QCOMPARE(editorValue(form, 1, 1), 2.61);
    QCOMPARE(editorValue(form, 1, 2), 14.5);
    QCOMPARE(editorValue(form, 2, 2), 6.25);
    QCOMPARE(editorValue(form, 2, 3), 0.0);
    QCOMPARE(shownTitle(form), QStringLiteral("abx.json — Tessaly"));
    QVERIFY(QSettings().value("recentFiles").toStringList().contains(dir_.filePath("abx.json")));
    QVERIFY(!form.isSimulated());  // opening is no Simulate click

    // After a first run an opened file re-runs, as typed values do.
    form.applyButton->click();
    QVERIFY(form.openSystem(write("other.json", R"({"spins": [{"shift": 3}]})")));
    // Checked without a wait: for a system shown in the table the new run is finished when
    // openSystem returns. One spin gives one parameter row and one line in the list.
    QCOMPARE(form.dataStore().parameters.rows(), 1u);
    QCOMPARE(form.lineList()->linesTable->rowCount(), 1);
}

void tst_SystemFiles::saveThenOpenGivesTheSameSystem() {
    MainForm first;
    QVERIFY(first.openSystem(write("abx.json", kThreeSpins)));
    QVERIFY(first.saveSystem(dir_.filePath("saved.json")));
    QCOMPARE(shownTitle(first), QStringLiteral("saved.json — Tessaly"));
    // The reference is parsed straight from the JSON text, not taken from the window, so a value
    // lost while opening shows up here as well as one lost while saving.
    const tessaly::SpinSystem original = tessaly::parse_spin_system(kThreeSpins.toStdString());
    const tessaly::SpinSystem saved =
        tessaly::load_spin_system(QFile::encodeName(dir_.filePath("saved.json")).toStdString());
    QCOMPARE(saved.groups.size(), original.groups.size());
    for (size_t i = 0; i < saved.groups.size(); ++i) {
        QCOMPARE(saved.groups[i].label, original.groups[i].label);
        QCOMPARE(saved.groups[i].shift, original.groups[i].shift);
    }
    QCOMPARE(saved.settings.frequency, 400.0);
    QCOMPARE(saved.settings.pointsK, 32);

    MainForm second;
    QVERIFY(second.openSystem(dir_.filePath("saved.json")));
    // Comparing the serialized text covers the whole system at once, including fields not checked
    // one by one above.
    QCOMPARE(tessaly::spin_system_json(second.currentSystem()),
             tessaly::spin_system_json(first.currentSystem()));
}

// The first row has four groups of 16 spins and a single one, 4 * 16 + 1 = 65, just one over the
// limit of 64. The second is valid JSON of the wrong shape, so it is refused for its content and
// not for its syntax.
void tst_SystemFiles::refusedFileChangesNothing_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("why");
    // Groups, other nuclei and more spins open in the molecule editor; beyond
    // the spins ½ the file allows nothing opens.
    QTest::newRow("65 spins") << QByteArray(R"({"spins": [{"label": "A", "shift": 1, "count": 16},
        {"label": "B", "shift": 2, "count": 16}, {"label": "C", "shift": 3, "count": 16},
        {"label": "D", "shift": 4, "count": 16}, {"label": "E", "shift": 5}]})")
                              << "at most 64 are possible";
    QTest::newRow("not a spin system") << QByteArray("{\"spins\": 3}") << "spins: must be an array";
}

void tst_SystemFiles::refusedFileChangesNothing() {
    QFETCH(QByteArray, json);
    QFETCH(QString, why);
    MainForm form;
    QVERIFY(form.openSystem(write("abx.json", kThreeSpins)));
    const std::string before = tessaly::spin_system_json(form.currentSystem());
    QString shown;
    // Set up before openSystem, which does not return until the box is closed. The title is joined
    // to the text so that one string shows both; if no box came up it would stay empty and fail
    // the check below.
    whenShown<QMessageBox>(&form, [&shown](QMessageBox* box) {
        shown = box->windowTitle() + ": " + box->text();
        box->accept();
    });
    QVERIFY(!form.openSystem(write("refused.json", json)));
    QVERIFY2(shown.startsWith("Error: ") && shown.contains(why), qPrintable(shown));
    QCOMPARE(tessaly::spin_system_json(form.currentSystem()), before);
    QCOMPARE(shownTitle(form), QStringLiteral("abx.json — Tessaly"));
}

// Answers the unsaved-changes box with `answer` once it is up; counts the boxes.
static void answerUnsaved(QObject* context, QMessageBox::StandardButton answer, int* shown) {
    // The lambda runs later and keeps the pointer, so the counter must outlive the box. The box
    // must also offer the given button, since button() returns null for one it lacks.
    whenShown<QMessageBox>(context, [answer, shown](QMessageBox* box) {
        ++*shown;
        box->button(answer)->click();
    });
}

void tst_SystemFiles::editsMarkTheTitleUntilSaved() {
    MainForm form;
    QVERIFY(form.openSystem(write("abx.json", kThreeSpins)));
    QVERIFY(!form.isWindowModified());
    editorAt(form, 0, 1)->setValue(2.7);
    QCOMPARE(shownTitle(form), QStringLiteral("abx.json* — Tessaly"));
    // Saving under the same name must clear the mark; the next edits then start from an unmodified
    // window, so each one has to set it again by itself.
    QVERIFY(form.saveSystem(dir_.filePath("abx.json")));
    QCOMPARE(shownTitle(form), QStringLiteral("abx.json — Tessaly"));
    // The settings count as the system does: the line width, the spin count.
    form.lwSpinBox->setValue(1.5);
    QVERIFY(form.isWindowModified());
    QVERIFY(form.saveSystem(dir_.filePath("abx.json")));
    form.spinsSpinBox->setValue(2);
    QVERIFY(form.isWindowModified());
}

void tst_SystemFiles::openingAsksAboutUnsavedChanges_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<double>("savedShift");  // of the first spin in abx.json afterwards
    QTest::newRow("cancel keeps the edit") << int(QMessageBox::Cancel) << false << 2.5;
    QTest::newRow("discard opens") << int(QMessageBox::Discard) << true << 2.5;
    QTest::newRow("save writes, then opens") << int(QMessageBox::Save) << true << 2.7;
}

// The edit moves the first shift from 2.5 to 2.7 before another file is opened. Cancel leaves the
// edit in the window and 2.5 on disk, Discard drops it, and Save puts 2.7 into abx.json before
// other.json replaces the table. Reading abx.json back tells Save from Discard, which look the
// same in the window.
void tst_SystemFiles::openingAsksAboutUnsavedChanges() {
    QFETCH(int, answer);
    QFETCH(bool, opens);
    QFETCH(double, savedShift);
    MainForm form;
    const QString abx = write("abx.json", kThreeSpins);
    QVERIFY(form.openSystem(abx));
    editorAt(form, 0, 1)->setValue(2.7);
    int shown = 0;
    answerUnsaved(&form, QMessageBox::StandardButton(answer), &shown);
    QCOMPARE(form.openSystem(write("other.json", R"({"spins": [{"shift": 3}]})")), opens);
    QCOMPARE(shown, 1);
    QCOMPARE(form.spinsSpinBox->value(), opens ? 1 : 3);
    if (!opens) {
        QCOMPARE(editorValue(form, 0, 1), 2.7);
        QCOMPARE(shownTitle(form), QStringLiteral("abx.json* — Tessaly"));
    } else {
        QCOMPARE(shownTitle(form), QStringLiteral("other.json — Tessaly"));
    }
    QCOMPARE(tessaly::load_spin_system(QFile::encodeName(abx).toStdString()).groups[0].shift, savedShift);

    // Without unsaved changes nothing is asked.
    form.saveSystem(dir_.filePath("clean.json"));
    QVERIFY(form.openSystem(abx));
    QCOMPARE(shown, 1);
}

void tst_SystemFiles::closingAsksAboutUnsavedChanges_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("cancel keeps the window") << int(QMessageBox::Cancel) << false;
    QTest::newRow("discard closes") << int(QMessageBox::Discard) << true;
}

void tst_SystemFiles::closingAsksAboutUnsavedChanges() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // No file has been opened: an edit to the table the window starts with is enough to make it
    // ask.
    editorAt(form, 0, 1)->setValue(1.2);
    int shown = 0;
    answerUnsaved(&form, QMessageBox::StandardButton(answer), &shown);
    QCOMPARE(form.close(), closes);
    QCOMPARE(shown, 1);
    QCOMPARE(form.isVisible(), !closes);
    // The form lives on the stack, so its table can still be read after it was closed.
    QCOMPARE(editorValue(form, 0, 1), 1.2);
}

QTEST_MAIN(tst_SystemFiles)
#include "tst_systemfiles.moc"
