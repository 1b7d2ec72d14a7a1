/*
 * Runs the main window as a user would and checks its spectrum, line list, saved file and fit
 * against the same work done by direct library calls. A test opens a system in its own MainForm,
 * acts on it through widgets and actions, and makes the same change by hand to a separate system
 * that serves as the reference. Systems are compared as their JSON text, spectra by their largest
 * difference. Simulations in the molecule editor finish after the click returns, so a signal spy
 * is set up before the action and waited on before the store is read. Answers to modal dialogs are
 * likewise arranged before the call that opens them.
 */
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QSlider>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/fitdialog.h"
#include "app/fitpreviewdialog.h"
#include "app/exchangepanel.h"
#include "app/linelistdock.h"
#include "app/mainform.h"
#include "app/moleculeeditor.h"
#include "app/tablespinbox.h"
#include "dialogdriver.h"
#include "threespins.h"
#include "exchange/exchangefile.h"
#include "session/fitsession.h"
#include "session/measuredopen.h"
#include "session/simulationrun.h"
#include "simulation/linetable.h"
#include "simulation/spinsystemfile.h"
#include "windowtitle.h"

// Whole molecules in the window: every spin-system file opens, in the
// coupling table when it holds the system exactly and in the molecule editor
// otherwise; both editors edit one system, which simulates, saves and fits
// as tessaly-sim does with it.
class tst_MoleculeEditor : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    // Runs before each test function and each data row, so windows are built under the C locale
    // and typed text such as "1.2345" has a decimal point on any machine.
    void init() { QLocale::setDefault(QLocale::c()); }

    void examplesGiveTheSpectrumOfTessalySim_data();
    void examplesGiveTheSpectrumOfTessalySim();
    void whatTheTableCannotHoldOpensInTheMoleculeEditor_data();
    void whatTheTableCannotHoldOpensInTheMoleculeEditor();
    void editingAGroupShiftResimulates();
    void switchingEditorsKeepsEveryValue();
    void refusedEditChangesNothing_data();
    void refusedEditChangesNothing();
    void rowsAreAddedRemovedAndReordered();
    void saveThenOpenIsExact();
    void aDoubleClickedLabelFramesItsMultiplet();
    void anExchangingSystemOpensWithItsRates();
    void fitOfAGroupedSystemEqualsTheSessionFit();

  private:
    QString write(const QString& name, const QByteArray& json);
    QTemporaryDir dir_;
};

namespace {

// Relative to the spectrum's maximum: both programs run the same code.
constexpr double kSameSpectrum = 1e-12;

// Values no field or table editor shows as they are.
const QByteArray kExactMolecule = R"({"frequency": 600.13, "lineWidth": 0.7345, "pointsK": 16, "widthPpm": 12,
    "spins": [{"label": "Ha", "shift": 7.123456789}, {"label": "Hb", "shift": 6.98, "lineWidth": 1.75},
              {"label": "CH3", "shift": 2.301, "count": 3}, {"label": "F", "nucleus": "19F", "shift": -112.5}],
    "couplings": [{"between": ["Ha", "Hb"], "J": -13.5}, {"between": ["Ha", "F"], "J": 8.123456},
                  {"between": ["Hb", "CH3"], "J": 0.75}]})";

// An empty or all-zero list gives 0. As a divisor in spectrumDifference that yields NaN or
// infinity, which fails the "at most kSameSpectrum" checks, so a blank reference spectrum cannot
// pass as equal.
double maxAbs(const quorvex::List<double>& y) {
    double m = 0.0;
    for (size_t k = 0; k < y.size(); ++k) m = std::max(m, std::fabs(y[k]));
    return m;
}

// The largest difference between two spectra relative to the first's maximum.
double spectrumDifference(const quorvex::List<double>& a, const quorvex::List<double>& b) {
    // Infinity fails any upper bound, and returning here keeps the loop from indexing past the end
    // of a shorter second spectrum.
    if (a.size() != b.size()) return INFINITY;
    double d = 0.0;
    for (size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    // The scale is the first spectrum's maximum, so the reference goes first. With a maximum of
    // 2.0, a largest deviation of 1e-12 gives 5e-13 and passes kSameSpectrum.
    return d / maxAbs(a);
}

std::string json(const tessaly::SpinSystem& system) {
    return tessaly::spin_system_json(system);
}

// The file text with each coupling as (lower, higher) group, in that order:
// the table lists couplings row by row, a file in any order.
std::string canonicalJson(tessaly::SpinSystem system) {
    // Works on the by-value parameter, so the caller's system keeps its order. Couplings (2,0) and
    // (1,0) become (0,2) and (0,1), then sort to (0,1) and (0,2). Groups are left in place, so a
    // change in spin order still shows as a difference.
    for (tessaly::GroupCoupling& c : system.couplings)
        if (c.first > c.second) std::swap(c.first, c.second);
    std::sort(system.couplings.begin(), system.couplings.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first, a.second) < std::pair(b.first, b.second);
    });
    return json(system);
}

// Calling setText on the returned item makes the table report a changed item, as a finished cell
// edit does, so tests can edit without opening a cell editor. The item is looked up anew on each
// call, which matters once the table may have been refilled.
QTableWidgetItem* spinItem(MainForm& form, int row, int column) {
    return form.moleculeEditor()->spinTable->item(row, column);
}

// The group index doubles as the row in the spin table, so the result can go to selectRow. It is
// -1 when no group has the label; callers check for that before using it as an index.
int rowOf(const tessaly::SpinSystem& system, const std::string& label) {
    for (size_t i = 0; i < system.groups.size(); ++i)
        if (system.groups[i].label == label) return int(i);
    return -1;
}

}  // namespace

void tst_MoleculeEditor::initTestCase() {
    // Registers the compiled-in resources explicitly, which Qt needs when they are linked from a
    // static library. It has to happen before the first MainForm is built.
    Q_INIT_RESOURCE(resources);
    // Sends standard locations to Qt's test directories, so what a run stores there stays apart
    // from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // A failure here stops the whole run, as Qt Test runs no test function after a failed
    // initTestCase; later tests can therefore rely on the directory.
    QVERIFY(dir_.isValid());
}

// Returns the full path, or an empty string when the file cannot be opened or written in full. A
// second call with the same name replaces the earlier content. The file is closed as the function
// returns, so the text is on disk before the caller opens the path.
QString tst_MoleculeEditor::write(const QString& name, const QByteArray& json) {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) return QString();
    return file.fileName();
}

void tst_MoleculeEditor::examplesGiveTheSpectrumOfTessalySim_data() {
    QTest::addColumn<QString>("path");
    const QDir examples(QStringLiteral(TESSALY_EXAMPLES));
    // Rows come from the directory listing, so a new example is tested without a change here, and
    // sorting by name keeps their order the same between runs.
    for (const QString& name : examples.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        // An exchanging system is another kind of file, read by the exchange library.
        if (name == QLatin1String("dimethylformamide.json")) continue;
        // The window does not open a file of several molecules yet; tessaly-sim does.
        if (name == QLatin1String("amino-mixture.json")) continue;
        QTest::newRow(qPrintable(name)) << examples.filePath(name);
    }
}

void tst_MoleculeEditor::examplesGiveTheSpectrumOfTessalySim() {
    QFETCH(QString, path);
    const tessaly::SpinSystem system = tessaly::load_spin_system(QFile::encodeName(path).toStdString());
    const tessaly::SimulationRun expected = tessaly::run_simulation(system);
    MainForm form;
    QVERIFY(form.openSystem(path));
    QCOMPARE(shownTitle(form), QFileInfo(path).fileName() + QStringLiteral(" — Tessaly"));
    QSignalSpy shown(&form, &MainForm::moleculeSimulated);  // the molecule editor's on the runner
    form.applyButton->click();
    // Checked before any waiting: the window already counts as simulated when the click returns,
    // even if the molecule editor's spectrum is still to come.
    QVERIFY(form.isSimulated());
    // The wait counts only signals that arrive after it starts and ends at the first one; 60
    // seconds is just the upper limit. A system in the table is compared without waiting, so its
    // spectrum must be in the store when the click returns.
    if (form.inMoleculeEditor()) QVERIFY(shown.wait(60000));
    QVERIFY2(spectrumDifference(expected.yvector, form.dataStore().yvector) <= kSameSpectrum, qPrintable(path));
    // Compared as text, so the order of the lines and the formatting of their numbers have to
    // agree too.
    QCOMPARE(form.lineList()->linesText().toStdString(),
             tessaly::line_table(expected.lines, expected.acquisition.frequency, expected.groups));
    // Nothing of the file is lost by showing it.
    QCOMPARE(canonicalJson(form.currentSystem()), canonicalJson(system));
}

// Each row breaks one limit of the table and leaves the other settings out, so a failure points at
// that limit. The spins of the negative J row carry no labels, and its coupling reaches them as A
// and B.
void tst_MoleculeEditor::whatTheTableCannotHoldOpensInTheMoleculeEditor_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("a group") << QByteArray(R"({"spins": [{"label": "CH3", "shift": 1, "count": 3}]})");
    QTest::newRow("fluorine") << QByteArray(R"({"spins": [{"shift": 1}, {"nucleus": "19F", "shift": -80}]})");
    QTest::newRow("negative J") << QByteArray(
        R"({"spins": [{"shift": 1}, {"shift": 2}], "couplings": [{"between": ["A", "B"], "J": -3}]})");
    QTest::newRow("eight spins") << QByteArray(R"({"spins": [{"shift": 1}, {"shift": 2}, {"shift": 3},
        {"shift": 4}, {"shift": 5}, {"shift": 6}, {"shift": 7}, {"shift": 8}]})");
    QTest::newRow("a fourth decimal") << QByteArray(R"({"spins": [{"shift": 1.2345}]})");
    // The frequency field shows one decimal, so 600.13 would read 600.1 and the system would no
    // longer be the one in the file.
    QTest::newRow("a frequency's second decimal") << QByteArray(R"({"frequency": 600.13, "spins": [{"shift": 1}]})");
    QTest::newRow("Gaussian lines") << QByteArray(R"({"gaussianShare": 0.3, "spins": [{"shift": 1}]})");
    QTest::newRow("a line width of its own") << QByteArray(R"({"spins": [{"shift": 1, "lineWidth": 2}]})");
}

void tst_MoleculeEditor::whatTheTableCannotHoldOpensInTheMoleculeEditor() {
    QFETCH(QByteArray, json);
    const QString path = write(QStringLiteral("molecule.json"), json);
    MainForm form;
    QVERIFY(form.openSystem(path));
    QVERIFY(form.inMoleculeEditor());
    QVERIFY(!form.moleculeEditor()->isHidden());
    QVERIFY(form.parametersTable->isHidden());
    QVERIFY(form.findChild<QAction*>(QStringLiteral("actionMoleculeEditor"))->isChecked());
    // The leading colons pick the helper function, because QFETCH declares a local variable that
    // is also called json.
    QCOMPARE(::json(form.currentSystem()), ::json(tessaly::parse_spin_system(json.toStdString())));
    // Choosing the table says why it cannot take the system, which stays.
    whenShown<QMessageBox>(&form, [](QMessageBox* box) { box->accept(); });
    // setChecked emits toggled but not triggered, so the switch must hang on toggled. The message
    // box opens during this call, which is why its answer is arranged first.
    form.findChild<QAction*>(QStringLiteral("actionMoleculeEditor"))->setChecked(false);
    QVERIFY(form.inMoleculeEditor());
}

void tst_MoleculeEditor::editingAGroupShiftResimulates() {
    MainForm form;
    QVERIFY(form.openSystem(QStringLiteral(TESSALY_EXAMPLES "/isoleucine.json")));
    QVERIFY(form.inMoleculeEditor());
    QSignalSpy simulated(&form, &MainForm::moleculeSimulated);
    form.applyButton->click();
    QVERIFY(simulated.wait(60000));
    // This is the test's own system: the edit in the window does not reach it, and the same shift
    // is set through the iterator further down to build the expected result.
    tessaly::SpinSystem system = form.currentSystem();
    const auto group = std::find_if(system.groups.begin(), system.groups.end(),
                                    [](const tessaly::SpinGroup& g) { return g.count == 3; });
    QVERIFY(group != system.groups.end());
    const int row = int(group - system.groups.begin());
    const quorvex::List<double> before = form.dataStore().yvector;

    QSignalSpy shown(&form, &MainForm::moleculeSimulated);
    spinItem(form, row, MoleculeEditor::ShiftColumn)->setText(QStringLiteral("1.234567891"));
    QVERIFY(form.isWindowModified());
    // Simulate is not clicked again, so the signal can only come from the edit itself.
    QVERIFY(shown.wait(60000));
    group->shift = 1.234567891;
    QCOMPARE(json(form.currentSystem()), json(system));
    const tessaly::SimulationRun expected = tessaly::run_simulation(system);
    QCOMPARE_LE(spectrumDifference(expected.yvector, form.dataStore().yvector), kSameSpectrum);
    // Guards against a test that passes because nothing changed: the new spectrum must match the
    // reference to 1e-12 and also differ from the old one by more than a thousandth of its
    // maximum.
    QCOMPARE_GT(spectrumDifference(before, form.dataStore().yvector), 1e-3);
    // The marker follows the group.
    const int marker = form.dataStore().labels.indexOf(QString::fromStdString(group->label));
    // indexOf gives -1 for a missing label; stopping here keeps that from being used as a row of
    // the parameters.
    QCOMPARE_GE(marker, 0);
    QCOMPARE(form.dataStore().parameters(marker, 0), 1.234567891);
}

void tst_MoleculeEditor::switchingEditorsKeepsEveryValue() {
    MainForm form;
    QVERIFY(form.openSystem(write(QStringLiteral("abx.json"), kThreeSpins)));
    QVERIFY(!form.inMoleculeEditor());
    const std::string opened = json(form.currentSystem());
    auto* action = form.findChild<QAction*>(QStringLiteral("actionMoleculeEditor"));
    action->setChecked(true);
    QVERIFY(form.inMoleculeEditor());
    // The plain text is enough here, since moving to the molecule editor must not even reorder the
    // couplings. After a return to the table the canonical form is compared instead.
    QCOMPARE(json(form.currentSystem()), opened);

    // An edit the table holds exactly goes back into it.
    spinItem(form, 1, MoleculeEditor::ShiftColumn)->setText(QStringLiteral("2.75"));
    action->setChecked(false);
    QVERIFY(!form.inMoleculeEditor());
    QVERIFY(!form.parametersTable->isHidden());
    QCOMPARE(qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(1, 1))->value(), 2.75);
    tessaly::SpinSystem expected = tessaly::parse_spin_system(kThreeSpins.toStdString());
    expected.groups[1].shift = 2.75;
    QCOMPARE(canonicalJson(form.currentSystem()), canonicalJson(expected));

    // One the table would round stays in the molecule editor, as it is.
    action->setChecked(true);
    // With its fourth decimal, 2.7512 would become 2.751 in the table.
    spinItem(form, 1, MoleculeEditor::ShiftColumn)->setText(QStringLiteral("2.7512"));
    QString said;
    whenShown<QMessageBox>(&form, [&said](QMessageBox* box) {
        said = box->text();
        box->accept();
    });
    action->setChecked(false);
    QVERIFY2(said.contains(QStringLiteral("more than 3 decimals")), qPrintable(said));
    QVERIFY(form.inMoleculeEditor());
    // The refused switch must also tick the action again, or the menu would name one editor while
    // the window shows the other.
    QVERIFY(action->isChecked());
    QCOMPARE(form.currentSystem().groups[1].shift, 2.7512);
}

// Rows count the spins of kExactMolecule: 0 is Ha, 1 is Hb, 2 is CH3 and 3 is F. The last column
// is a fragment the refusal message must contain. The enum columns are cast because Qt Test
// requires the streamed type to equal the declared one.
void tst_MoleculeEditor::refusedEditChangesNothing_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");
    QTest::newRow("a label twice") << 1 << int(MoleculeEditor::LabelColumn) << "Ha" << "Ha";
    QTest::newRow("no label") << 0 << int(MoleculeEditor::LabelColumn) << "" << "label";
    QTest::newRow("a word for a shift") << 0 << int(MoleculeEditor::ShiftColumn) << "seven" << "number";
    // Unlike "seven", this text is a number, so it gets past the parsing and is refused for its
    // range.
    QTest::newRow("a shift beyond the file's") << 0 << int(MoleculeEditor::ShiftColumn) << "20000" << "shift";
    QTest::newRow("a negative width") << 0 << int(MoleculeEditor::WidthColumn) << "-1" << "lineWidth";
    QTest::newRow("no such nucleus") << 0 << int(MoleculeEditor::NucleusColumn) << "1X" << "nucleus";
    QTest::newRow("a count of 0") << 2 << int(MoleculeEditor::CountColumn) << "0" << "count";
}

void tst_MoleculeEditor::refusedEditChangesNothing() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, why);
    MainForm form;
    QVERIFY(form.openSystem(write(QStringLiteral("exact.json"), kExactMolecule)));
    const std::string before = json(form.currentSystem());
    const QString shownBefore = spinItem(form, row, column)->text();
    QSignalSpy refused(form.moleculeEditor(), &MoleculeEditor::refused);
    spinItem(form, row, column)->setText(text);
    // The refusal is emitted before setText returns, so no wait is needed. Exactly one signal also
    // means that putting the old text back is not reported as another refused edit.
    QCOMPARE(refused.count(), 1);
    QVERIFY2(refused.front().front().toString().contains(why), qPrintable(refused.front().front().toString()));
    QCOMPARE(json(form.currentSystem()), before);
    QCOMPARE(spinItem(form, row, column)->text(), shownBefore);
}

void tst_MoleculeEditor::rowsAreAddedRemovedAndReordered() {
    MainForm form;
    QVERIFY(form.openSystem(write(QStringLiteral("exact.json"), kExactMolecule)));
    MoleculeEditor* editor = form.moleculeEditor();
    const tessaly::SpinSystem original = form.currentSystem();

    // Moving Ha below Hb keeps every coupling with its partners.
    editor->spinTable->selectRow(0);
    editor->moveSpinDown();
    tessaly::SpinSystem moved = form.currentSystem();
    QCOMPARE(moved.groups[0].label, std::string("Hb"));
    QCOMPARE(moved.groups[1].label, std::string("Ha"));
    // Couplings refer to groups by index, so a move has to renumber them: with Ha now at 1, its
    // coupling to F changes from (0,3) to (1,3). Comparing by label finds the pair whatever its
    // numbers.
    for (const tessaly::GroupCoupling& c : original.couplings) {
        const auto& a = original.groups[size_t(c.first)].label;
        const auto& b = original.groups[size_t(c.second)].label;
        const auto found = std::find_if(moved.couplings.begin(), moved.couplings.end(), [&](const auto& m) {
            // minmax puts the two labels in alphabetical order on both sides, so a coupling stored
            // as (Hb, Ha) still matches (Ha, Hb).
            return std::minmax(moved.groups[size_t(m.first)].label, moved.groups[size_t(m.second)].label) ==
                   std::minmax(a, b);
        });
        QVERIFY(found != moved.couplings.end());
        QCOMPARE(found->j, c.j);
    }

    // Removing CH3 removes its coupling; adding a spin gives a new label.
    editor->spinTable->selectRow(rowOf(moved, "CH3"));
    editor->removeSpin();
    const tessaly::SpinSystem removed = form.currentSystem();
    QCOMPARE(rowOf(removed, "CH3"), -1);
    // CH3 takes part in one coupling, the one with Hb, so three couplings become two.
    QCOMPARE(removed.couplings.size(), original.couplings.size() - 1);
    editor->addSpin();
    QCOMPARE(form.currentSystem().groups.size(), removed.groups.size() + 1);
    QCOMPARE_GE(rowOf(form.currentSystem(), "H1"), 0);
    editor->addCoupling();
    QCOMPARE(form.currentSystem().couplings.size(), removed.couplings.size() + 1);
    QCOMPARE(form.currentSystem().couplings.back().j, 0.0);

    // The count of a group and its nucleus, and a coupling's partner.
    spinItem(form, 0, MoleculeEditor::CountColumn)->setText(QStringLiteral("2"));
    QCOMPARE(form.currentSystem().groups[0].count, 2);
    spinItem(form, 0, MoleculeEditor::NucleusColumn)->setText(QStringLiteral("2H"));
    QCOMPARE(form.currentSystem().groups[0].nucleus, std::string("2H"));
    // The partner is typed as a label but stored as a group index, so the check goes back through
    // the index to the label. H1 exists because of the addSpin call above.
    editor->couplingTable->item(0, MoleculeEditor::SecondColumn)->setText(QStringLiteral("H1"));
    const tessaly::SpinSystem coupled = form.currentSystem();
    QCOMPARE(coupled.groups[size_t(coupled.couplings[0].second)].label, std::string("H1"));
}

void tst_MoleculeEditor::saveThenOpenIsExact() {
    MainForm form;
    QVERIFY(form.openSystem(write(QStringLiteral("exact.json"), kExactMolecule)));
    QVERIFY(form.inMoleculeEditor());
    const QString saved = dir_.filePath(QStringLiteral("saved.json"));
    QVERIFY(form.saveSystem(saved));
    const tessaly::SpinSystem original = tessaly::parse_spin_system(kExactMolecule.toStdString());
    // The reference is parsed from the original text rather than taken from the window, so a value
    // lost on opening would show up as well as one lost on saving.
    QCOMPARE(json(tessaly::load_spin_system(QFile::encodeName(saved).toStdString())), json(original));
    MainForm second;
    QVERIFY(second.openSystem(saved));
    QCOMPARE(json(second.currentSystem()), json(original));
    // The fields show the settings rounded; the system keeps them.
    QCOMPARE(second.frequencySpinBox->value(), 600.1);
    // QCOMPARE allows doubles a relative difference of about 1e-12, far too little for the rounded
    // 600.1 of the field to pass as 600.13.
    QCOMPARE(second.settings().frequency, 600.13);
}

void tst_MoleculeEditor::fitOfAGroupedSystemEqualsTheSessionFit() {
    // An ethyl group's quartet and triplet at 500 MHz, simulated, as a measured CSV.
    const QByteArray truthJson = R"({"frequency": 500, "lineWidth": 1.0, "pointsK": 32, "widthPpm": 12,
        "spins": [{"label": "CH2", "shift": 3.65, "count": 2}, {"label": "CH3", "shift": 1.2, "count": 3}],
        "couplings": [{"between": ["CH2", "CH3"], "J": 7.05}]})";
    const tessaly::SimulationRun truth = tessaly::run_simulation(tessaly::parse_spin_system(truthJson.toStdString()));
    QFile csv(dir_.filePath(QStringLiteral("ethyl.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("ppm,intensity\n");
    // The ppm between neighbouring points: 6000 Hz / 500 MHz is 12 ppm, and over 32768 points that
    // is about 0.00037 ppm. The abscissa starts at 0 ppm and rises, and 17 digits bring each
    // double back unchanged.
    const double step = truth.acquisition.swHz / truth.acquisition.frequency / truth.acquisition.np;
    for (int k = 0; k < truth.acquisition.np; ++k)
        csv.write(QByteArray::number(k * step, 'g', 17) + ',' + QByteArray::number(truth.yvector[k], 'g', 17) + '\n');
    // Closing writes out what is still buffered, so that the window and the direct call below both
    // read the complete file.
    csv.close();

    QByteArray startJson = truthJson;
    // The fit starts off the truth on purpose: both shifts are out by 0.01 ppm, which is 5 Hz at
    // 500 MHz, and J is 0.55 Hz too small.
    startJson.replace("3.65", "3.66").replace("1.2,", "1.19,").replace("7.05", "6.5");
    const tessaly::SpinSystem start = tessaly::parse_spin_system(startJson.toStdString());
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.openSystem(write(QStringLiteral("ethyl.json"), startJson)));
    QVERIFY(form.inMoleculeEditor());
    QSignalSpy simulated(&form, &MainForm::moleculeSimulated);
    form.applyButton->click();
    QVERIFY(simulated.wait(60000));
    QVERIFY(form.openMeasuredSpectrum(csv.fileName()));
    // The same request as tessaly-sim builds it, with the dialog's choices.
    const tessaly::MeasuredSpectrum measured =
        tessaly::open_measured_spectrum(QFile::encodeName(csv.fileName()).toStdString(), {}, 500.0);
    tessaly::FitRequest request = tessaly::fit_request(start, measured);
    // The dialog writes its choices into the test's own request before it is accepted, so the
    // direct fit later runs with the same range and ties. The range of 0.8 to 4.0 ppm takes in
    // both multiplets, at 1.2 and 3.65.
    whenShown<FitDialog>(&form, [&request](FitDialog* dialog) {
        dialog->fromBox->setValue(0.8);
        dialog->toBox->setValue(4.0);
        dialog->tiesEdit->setText(QStringLiteral(" ; "));  // nothing tied
        dialog->applyTo(request);
        dialog->accept();
    });
    QSignalSpy finished(&form, &MainForm::fitFinished);
    form.actionFit->trigger();
    QVERIFY(finished.wait(120000));
    auto* result = form.findChild<FitPreviewDialog*>(QStringLiteral("fitResult"));
    QVERIFY(result);
    // The fit ends in a preview; the fitted values are read from the window's system after this
    // button has applied them.
    result->applyButton()->click();
    const tessaly::FitResult session = tessaly::run_fit(request);

    const tessaly::SpinSystem inWindow = form.currentSystem();
    QVERIFY(form.inMoleculeEditor());
    for (size_t i = 0; i < session.fitted.groups.size(); ++i)
        QCOMPARE(inWindow.groups[i].shift, session.fitted.groups[i].shift);
    QCOMPARE(inWindow.couplings.front().j, session.fitted.couplings.front().j);
    QCOMPARE(inWindow.settings.lineWidth, session.fitted.settings.lineWidth);
    // And it found the truth.
    QCOMPARE_LT(std::fabs(inWindow.couplings.front().j - 7.05), 0.01);
}

void tst_MoleculeEditor::aDoubleClickedLabelFramesItsMultiplet() {
    MainForm form;
    QVERIFY(form.openSystem(QStringLiteral(TESSALY_EXAMPLES "/isoleucine.json")));
    QSignalSpy simulated(&form, &MainForm::moleculeSimulated);
    form.applyButton->click();
    QVERIFY(simulated.wait(60000));
    const tessaly::SpinSystem system = form.currentSystem();
    const int row = rowOf(system, "aCH");
    // Stops on a missing label before -1 is turned into a huge unsigned index.
    QCOMPARE_GE(row, 0);
    const double shift = system.groups[size_t(row)].shift;
    QTableWidget* spins = form.moleculeEditor()->spinTable;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy activated(form.moleculeEditor(), &MoleculeEditor::spinActivated);
    // Emitting the table's signal stands in for a mouse double-click, so the row need not be
    // scrolled into view. The connected code runs before the statement ends, and the spy can be
    // read at once.
    emit spins->cellDoubleClicked(row, MoleculeEditor::LabelColumn);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.front().front().toInt(), row);
    // The α proton's doublet of doublets: a few hundredths of a ppm around its shift.
    QVERIFY2(form.plot2D->viewXMin() < shift && form.plot2D->viewXMax() > shift,
             qPrintable(QStringLiteral("%1 to %2").arg(form.plot2D->viewXMin()).arg(form.plot2D->viewXMax())));
    // The full spectrum would contain the shift as well, so the narrow width is what shows that
    // the view has zoomed in.
    QVERIFY2(form.plot2D->viewXMax() - form.plot2D->viewXMin() < 0.1,
             qPrintable(QStringLiteral("%1 to %2").arg(form.plot2D->viewXMin()).arg(form.plot2D->viewXMax())));
    QVERIFY(!spins->viewport()->findChild<QLineEdit*>());  // framed, not renamed
    QVERIFY(!form.frameGroup(QStringLiteral("no such group")));
}

void tst_MoleculeEditor::anExchangingSystemOpensWithItsRates() {
    const QString path = QStringLiteral(TESSALY_EXAMPLES "/dimethylformamide.json");
    // Serves as the reference throughout: its rate is changed by hand whenever the window's is,
    // and both are then simulated.
    tessaly::ExchangeSystem system = tessaly::load_exchange_system(QFile::encodeName(path).toStdString());
    MainForm form;
    QVERIFY(form.openSystem(path));
    QVERIFY(form.inExchange());
    QVERIFY(!form.moleculeEditor()->isEnabled());
    QVERIFY(!form.exchangePanel()->isHidden());
    QSignalSpy simulated(&form, &MainForm::moleculeSimulated);
    form.applyButton->click();
    QVERIFY(simulated.wait(60000));
    QVERIFY(spectrumDifference(tessaly::run_exchange_simulation(system).yvector, form.dataStore().yvector) <=
            kSameSpectrum);

    // A typed rate re-simulates, moves the slider, is one step of Undo and is saved.
    const double before = system.processes.front().rate;
    QSignalSpy shown(&form, &MainForm::moleculeSimulated);
    form.exchangePanel()->rateField(0)->setValue(1e5);
    QVERIFY(shown.wait(60000));
    system.processes.front().rate = 1e5;
    QVERIFY(spectrumDifference(tessaly::run_exchange_simulation(system).yvector, form.dataStore().yvector) <=
            kSameSpectrum);
    // The slider is logarithmic: 1e5 lies seven decades above its zero, which puts that zero at a
    // rate of 0.01.
    QCOMPARE(form.exchangePanel()->rateSlider(0)->value(), 7 * ExchangePanel::kStepsPerDecade);
    form.findChild<QAction*>(QStringLiteral("actionUndo"))->trigger();
    // One Undo must bring back the rate from the file, so the typed value may not be split over
    // several steps.
    QCOMPARE(form.exchangePanel()->rateField(0)->value(), before);
    QVERIFY(form.inExchange());
    // Redo restores the rate of 1e5 before saving; without it the saved file would hold the
    // original rate and the last comparison would fail.
    form.findChild<QAction*>(QStringLiteral("actionRedo"))->trigger();
    const QString saved = dir_.filePath(QStringLiteral("dmf.json"));
    QVERIFY(form.saveSystem(saved));
    QCOMPARE(tessaly::load_exchange_system(QFile::encodeName(saved).toStdString()).processes.front().rate, 1e5);
    QVERIFY(!form.actionFit->isEnabled());
}

// Supplies main with an application object, which widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(tst_MoleculeEditor)
#include "tst_moleculeeditor.moc"
