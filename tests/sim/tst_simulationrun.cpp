// The pipeline of tessaly-sim against the window: MainForm, driven offscreen
// through its widgets, and run_simulation must give the same abscissa and
// spectrum. Also which transitions count as outside the spectral window.
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/exportdialog.h"
#include "app/linelistdock.h"
#include "app/mainform.h"
#include "app/parametersdialog.h"
#include "app/tablespinbox.h"
#include "dialogdriver.h"
#include "sim/plotexport.h"
#include "session/simulationrun.h"
#include "simulation/linetable.h"
#include "simulation/spectrumtext.h"
#include "simulation/spinsystemfile.h"

using tessaly::AxisUnits;
using tessaly::SpinSystem;

namespace {

// Relative, not absolute: sameList multiplies it by the largest magnitude in the expected list.
// With a maximum of 0.5, two points may differ by 5e-13.
constexpr double kSameSpectrum = 1e-12;

// A failed QVERIFY returns from this helper alone, so a cell without a tableSpinBox marks the test
// as failed while enterInWindow goes on with the next editor.
void setEditor(MainForm& form, int row, int column, double value) {
    auto* editor = qobject_cast<tableSpinBox*>(form.parametersTable->cellWidget(row, column));
    QVERIFY(editor);
    editor->setValue(value);
}

// Types `system` into the window as a user would and presses Simulate.
void enterInWindow(MainForm& form, const SpinSystem& system) {
    const tessaly::SpectrumSettings& settings = system.settings;
    // The spin count goes in before the editors are filled, because setEditor fails for a row that
    // has no editor yet. Each group takes one row and its count is never entered, so the systems
    // used here must list their protons singly.
    form.spinsSpinBox->setValue(int(system.groups.size()));
    for (size_t i = 0; i < system.groups.size(); ++i) setEditor(form, int(i), 1, system.groups[i].shift);
    // Couplings are typed into the lower triangle, whichever way round the file names the pair:
    // the larger index is the row, and the smaller one plus 2 is the column, after the shift in
    // column 1. A coupling between C (2) and B (1) goes to row 2, column 3.
    for (const tessaly::GroupCoupling& c : system.couplings)
        setEditor(form, std::max(c.first, c.second), std::min(c.first, c.second) + 2, c.j);
    form.frequencySpinBox->setValue(settings.frequency);
    // The handler has to be registered before the action is triggered, so that it is waiting when
    // the dialog appears. It fills in the two values and closes the dialog with OK.
    whenShown<parametersDialog>(&form, [&settings](parametersDialog* dialog) {
        dialog->npSpinBox->setValue(settings.pointsK);
        dialog->swSpinBox->setValue(settings.widthPpm);
        dialog->okButton->click();
    });
    form.actionP_arameters->trigger();
    form.lwSpinBox->setValue(settings.lineWidth);  // after the dialog, which may raise its minimum
    form.applyButton->click();
}

// Largest magnitude, so negative points count as well. An empty list gives 0.
double largest(const quorvex::List<double>& y) {
    double m = 0.0;
    for (double v : y) m = std::max(m, std::fabs(v));
    return m;
}

// Returns a bool instead of asserting, so that the caller's QVERIFY ends the test itself. The
// warning names the first point that differs, with 17 significant digits, enough to tell any two
// doubles apart.
bool sameList(const quorvex::List<double>& expected, const quorvex::List<double>& actual, const char* what) {
    if (expected.size() != actual.size()) {
        qWarning("%s: %u points expected, %u found", what, expected.size(), actual.size());
        return false;
    }
    // The scale comes from the expected list alone. If that list is all zeros the tolerance is 0,
    // and the actual values must then be exactly zero too.
    const double tolerance = kSameSpectrum * largest(expected);
    for (unsigned k = 0; k < expected.size(); ++k) {
        if (std::fabs(expected[k] - actual[k]) > tolerance) {
            qWarning("%s: point %u: expected %.17g, actual %.17g", what, k, expected[k], actual[k]);
            return false;
        }
    }
    return true;
}

}  // namespace

class tst_SimulationRun : public QObject {
    Q_OBJECT

  private slots:
    // Qt asks for this explicit call where a resource collection is linked in from a static
    // library. It runs once, before the first MainForm is built.
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    // Qt Test calls this before every data row. The C locale keeps the decimal separator and digit
    // grouping of default-constructed QLocale objects independent of the machine.
    void init() { QLocale::setDefault(QLocale::c()); }

    void sameSpectrumAsTheWindow_data();
    void sameSpectrumAsTheWindow();
    void linesOutsideTheWindowAreCounted_data();
    void linesOutsideTheWindowAreCounted();
    void windowWritesWhatTessalySimWrites();
};

void tst_SimulationRun::sameSpectrumAsTheWindow_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hz");

    // Values the window's editors hold exactly (3 decimals for shifts, 2 for
    // couplings and the line width, 1 for the frequency and the width).
    QTest::newRow("AB quartet, the window's defaults")
        << QByteArray(R"({"spins": [{"label": "A", "shift": 1.0},
        {"label": "B", "shift": 1.1}], "couplings": [{"between": ["A", "B"], "J": 10}]})")
        << false;
    // Both couplings name the later spin first or second in turn, which exercises the ordering of
    // row and column in enterInWindow.
    QTest::newRow("three spins, other settings, Hz axis")
        << QByteArray(R"({"frequency": 400.5, "lineWidth": 0.55,
        "pointsK": 16, "widthPpm": 10.5,
        "spins": [{"label": "A", "shift": 1.234}, {"label": "B", "shift": 1.3}, {"label": "C", "shift": 7.25}],
        "couplings": [{"between": ["B", "A"], "J": 15.5}, {"between": ["C", "B"], "J": 2.25}]})")
        << true;
    // The spins carry no labels, yet the couplings name A to G: unlabelled spins are addressed by
    // letter in file order. The three shifts of 1.03 stay three separate spins, as the window
    // needs one row for each.
    QTest::newRow("seven spins") << QByteArray(
                                        R"({"frequency": 100, "lineWidth": 0.8, "pointsK": 8, "widthPpm": 5,
        "spins": [{"shift": 1.03}, {"shift": 1.03}, {"shift": 1.03}, {"shift": 1.89}, {"shift": 1.89},
                  {"shift": 3.39}, {"shift": 3.4}],
        "couplings": [{"between": ["A", "D"], "J": 7.4}, {"between": ["B", "E"], "J": 7.4},
                      {"between": ["C", "D"], "J": 7.4}, {"between": ["D", "F"], "J": 6.8},
                      {"between": ["E", "G"], "J": 6.8}, {"between": ["F", "G"], "J": 12}]})")
                                 << false;
}

void tst_SimulationRun::sameSpectrumAsTheWindow() {
    QFETCH(QByteArray, json);
    QFETCH(bool, hz);
    const SpinSystem system = tessaly::parse_spin_system(json.toStdString());

    MainForm form;
    enterInWindow(form, system);
    // Switched after the simulation, so this row also checks that the window converts an abscissa
    // it already holds. The spectrum itself is compared with the same run in either unit.
    if (hz) form.changeUnits(1);
    QVERIFY(form.isSimulated());
    const DataStore& store = form.dataStore();
    // The window must hold what the file says, or the comparison means nothing.
    const quorvex::Matrix<double> parameters = tessaly::window_parameters(system);
    // The row counts must agree before the loop indexes both matrices. The loop then covers the
    // diagonal and the lower triangle, the half into which enterInWindow types the couplings.
    QCOMPARE(store.parameters.rows(), parameters.rows());
    for (unsigned i = 0; i < parameters.rows(); ++i)
        for (unsigned k = 0; k <= i; ++k) QCOMPARE(store.parameters(i, k), parameters(i, k));

    const tessaly::SimulationRun run = tessaly::run_simulation(system);
    // Points and width are compared first: if the two grids differed, a mismatch in the lists
    // below would say little about the simulation.
    QCOMPARE(run.acquisition.np, store.np);
    QCOMPARE(run.acquisition.swHz, store.swHz);
    QVERIFY(sameList(store.xvector, tessaly::abscissa(run.acquisition, hz ? AxisUnits::Hz : AxisUnits::Ppm),
                     "abscissa"));
    QVERIFY(sameList(store.yvector, run.yvector, "spectrum"));
}

void tst_SimulationRun::linesOutsideTheWindowAreCounted_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("total");
    QTest::addColumn<double>("lostIntensity");
    QTest::addColumn<double>("totalIntensity");

    // 1 K points over 6000 Hz: bins 5.859375 Hz wide, the window from
    // −0.5 bins (−0.005859375 ppm, included) to 1023.5 bins (11.994140625 ppm, excluded).
    auto one = [](const char* shift) {
        // The shift is passed as text so that the parser receives exactly the digits written in
        // the row. The edges follow from the default 500 MHz: half a bin is 2.9296875 Hz, and
        // divided by 500 that is 0.005859375 ppm.
        return QByteArray(R"({"pointsK": 1, "spins": [{"shift": )") + shift + "}]}";
    };
    QTest::newRow("inside") << one("5") << 0 << 1 << 0.0 << 0.5;
    QTest::newRow("below") << one("-1") << 1 << 1 << 0.5 << 0.5;
    // Both edges are whole multiples of 1/512 ppm (11 + 509/512 here, −3/512 for the lower one),
    // so a double holds them exactly and the rows test the comparison itself, not rounding.
    QTest::newRow("on the upper edge") << one("11.994140625") << 1 << 1 << 0.5 << 0.5;
    // 11.994 ppm is 5997 Hz, or about 1023.488 bins, just short of 1023.5.
    QTest::newRow("just below the upper edge") << one("11.994") << 0 << 1 << 0.0 << 0.5;
    QTest::newRow("on the lower edge") << one("-0.005859375") << 0 << 1 << 0.0 << 0.5;
    // −0.00586 ppm is −2.93 Hz, or about −0.50005 bins, just past the included edge at −0.5.
    QTest::newRow("just below the lower edge") << one("-0.00586") << 1 << 1 << 0.5 << 0.5;
    // −0.0175 ppm is −8.75 Hz, about −1.49 bins, so the nearest sample would be number −1.
    QTest::newRow("a bin below the first") << one("-0.0175") << 1 << 1 << 0.5 << 0.5;
    // B's doublet lies at 20 ppm, beyond the default 12 ppm width. Coupling moves intensity
    // between the inner and outer line of a doublet but not from one doublet to the other, so
    // exactly half of the total is lost, whatever the sign of J.
    QTest::newRow("one doublet beyond") << QByteArray(R"({"spins": [{"label": "A", "shift": 1}, {"label": "B",
        "shift": 20}], "couplings": [{"between": ["A", "B"], "J": -7}]})")
                                        << 2 << 4 << 0.5 << 1.0;
}

void tst_SimulationRun::linesOutsideTheWindowAreCounted() {
    QFETCH(QByteArray, json);
    QFETCH(int, lost);
    QFETCH(int, total);
    QFETCH(double, lostIntensity);
    QFETCH(double, totalIntensity);
    const tessaly::SimulationRun run =
        tessaly::run_simulation(tessaly::parse_spin_system(json.toStdString()));

    const tessaly::WindowLoss loss = tessaly::lines_outside_window(run);
    QCOMPARE(loss.lost, lost);
    QCOMPARE(loss.total, total);
    // A bound on the difference is used because QCOMPARE's fuzzy comparison of doubles is
    // relative, and would reject a tiny rounding error where 0 is expected.
    QCOMPARE_LT(std::fabs(loss.lostIntensity - lostIntensity), 1e-12);
    QCOMPARE_LT(std::fabs(loss.totalIntensity - totalIntensity), 1e-12);
    // The stamping agrees: a single line's centre sample (0.5) is in the
    // spectrum exactly when the line is not counted as lost.
    if (total == 1) QCOMPARE(largest(run.yvector) >= 0.5, lost == 0);
}

// The same system opened in the window and given to tessaly-sim: the
// exported spectrum, picture and line list are the same files.
void tst_SimulationRun::windowWritesWhatTessalySimWrites() {
    const QString path = QStringLiteral(TESSALY_EXAMPLES "/ab-quartet.json");
    MainForm form;
    // The window's size differs on purpose from the 640 by 360 asked for below: the exported
    // picture must follow the requested size, not the widget's.
    form.resize(900, 650);
    QVERIFY(form.openSystem(path));
    form.applyButton->click();
    QVERIFY(form.isSimulated());
    const tessaly::SimulationRun run =
        tessaly::run_simulation(tessaly::load_spin_system(QFile::encodeName(path).toStdString()));

    QTemporaryDir dir;
    // Exports through the window and reads the file back. Any failure yields an empty array, which
    // then fails the comparison with the expected text or picture. The format's number in the name
    // gives each format a file of its own.
    const auto exported = [&](tessaly::ExportFormat format, const QSize& size) {
        const QString file = dir.filePath(QStringLiteral("out%1").arg(int(format)));
        if (!form.exportTo(file, format, size)) return QByteArray();
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    };
    QCOMPARE(exported(tessaly::ExportFormat::CsvPpm, {}),
             QByteArray::fromStdString(tessaly::csv_text(tessaly::abscissa(run.acquisition, AxisUnits::Ppm),
                                                         run.yvector, AxisUnits::Ppm)));
    QCOMPARE(exported(tessaly::ExportFormat::CsvHz, {}),
             QByteArray::fromStdString(tessaly::csv_text(tessaly::abscissa(run.acquisition, AxisUnits::Hz),
                                                         run.yvector, AxisUnits::Hz)));
    // The title expected in the JCAMP text is the base name of the opened file, so the window has
    // to derive it from the path.
    QCOMPARE(exported(tessaly::ExportFormat::Jcamp, {}),
             QByteArray::fromStdString(tessaly::jcamp_text("ab-quartet", run.acquisition, run.yvector)));
    tessaly::PlotSettings settings;
    settings.size = QSize(640, 360);
    // Both pictures are decoded before they are compared, so pixels must match while the encoded
    // bytes may differ.
    QCOMPARE(QImage::fromData(exported(tessaly::ExportFormat::Png, settings.size), "PNG"),
             QImage::fromData(tessaly::plot_png(run, settings), "PNG"));
    QCOMPARE(form.lineList()->linesText(),
             QString::fromStdString(tessaly::line_table(run.lines, run.acquisition.frequency, run.groups)));
}

// MainForm is a widget and needs a QApplication, which QTEST_MAIN creates in a program built with
// Qt Widgets; the guiless variant would not do.
QTEST_MAIN(tst_SimulationRun)
#include "tst_simulationrun.moc"
