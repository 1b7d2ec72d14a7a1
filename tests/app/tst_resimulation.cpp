#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/mainform.h"
#include "app/moleculeeditor.h"
#include "session/simulationrun.h"
#include "simulation/spinsystemfile.h"

// Every re-simulation of a molecule runs off the GUI thread through one
// runner: the window keeps processing events while it computes, and a run
// started before a newer change never ends up shown over the newer one.
class tst_Resimulation : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init() { QLocale::setDefault(QLocale::c()); }

    void openingALargeMoleculeLeavesTheWindowResponsive_data();
    void openingALargeMoleculeLeavesTheWindowResponsive();
    void aWidthChangeAfterASlowRunEndsWithTheNewerSpectrum();

  private:
    QString write(const QString& name, const QByteArray& json);
    QTemporaryDir dir_;
};

namespace {

// `n` protons in chains of `chain`, shifts spread over 1–3 ppm (strongly
// coupled within a chain at 300 MHz), 7 Hz between neighbours.
QByteArray chains(int n, int chain) {
    QByteArray spins, couplings;
    for (int i = 0; i < n; ++i) {
        spins += QByteArray(i ? "," : "") + "{\"label\": \"H" + QByteArray::number(i + 1) +
                 "\", \"shift\": " + QByteArray::number(1.0 + 2.0 * i / n, 'f', 4) + "}";
        if (i % chain != 0)
            couplings += QByteArray(couplings.isEmpty() ? "" : ",") + "{\"between\": [\"H" + QByteArray::number(i) +
                         "\", \"H" + QByteArray::number(i + 1) + "\"], \"J\": 7.0}";
    }
    return "{\"frequency\": 300, \"pointsK\": 16, \"widthPpm\": 5, \"spins\": [" + spins + "], \"couplings\": [" +
           couplings + "]}";
}

double maxAbs(const quorvex::List<double>& y) {
    double m = 0.0;
    for (size_t k = 0; k < y.size(); ++k) m = std::max(m, std::fabs(y[k]));
    return m;
}

double difference(const quorvex::List<double>& a, const quorvex::List<double>& b) {
    if (a.size() != b.size()) return INFINITY;
    double d = 0.0;
    for (size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    return d / maxAbs(a);
}

// Both programs run the same code.
constexpr double kSameSpectrum = 1e-12;

}  // namespace

void tst_Resimulation::initTestCase() {
    Q_INIT_RESOURCE(resources);
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(dir_.isValid());
}

QString tst_Resimulation::write(const QString& name, const QByteArray& json) {
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) return QString();
    return file.fileName();
}

void tst_Resimulation::openingALargeMoleculeLeavesTheWindowResponsive_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("20 protons in one strongly coupled chain") << chains(20, 20);
    QTest::newRow("64 protons in chains of 4") << chains(64, 4);
}

void tst_Resimulation::openingALargeMoleculeLeavesTheWindowResponsive() {
    QFETCH(QByteArray, json);
    MainForm form;
    QSignalSpy shown(&form, &MainForm::moleculeSimulated);
    QVERIFY(form.openSystem(write(QStringLiteral("small.json"), chains(3, 3))));
    form.applyButton->click();
    QVERIFY(shown.wait(60000));
    shown.clear();

    const QString path = write(QStringLiteral("large.json"), json);
    QVERIFY(form.openSystem(path));
    // Opened, the spectrum on its way: the GUI thread is free for events.
    QCOMPARE(shown.count(), 0);
    int turns = 0;
    QTimer ticking;
    connect(&ticking, &QTimer::timeout, [&turns] { ++turns; });
    ticking.start(0);
    QVERIFY(shown.wait(600000));
    QVERIFY(turns > 0);
    const tessaly::SimulationRun expected =
        tessaly::run_simulation(tessaly::load_spin_system(QFile::encodeName(path).toStdString()));
    QVERIFY(difference(expected.yvector, form.dataStore().yvector) <= kSameSpectrum);
}

void tst_Resimulation::aWidthChangeAfterASlowRunEndsWithTheNewerSpectrum() {
    MainForm form;
    QSignalSpy shown(&form, &MainForm::moleculeSimulated);
    QVERIFY(form.openSystem(write(QStringLiteral("slow.json"), chains(12, 12))));
    QVERIFY(form.inMoleculeEditor());
    form.applyButton->click();
    QVERIFY(shown.wait(60000));
    shown.clear();
    // A shift moved (a run of seconds starts), then the width changed before it ends.
    tessaly::SpinSystem system = form.currentSystem();
    system.groups[3].shift += 0.05;
    emit form.moleculeEditor()->edited(system);
    form.lwSpinBox->setValue(2.5);
    system.settings.lineWidth = 2.5;
    QVERIFY(shown.wait(60000));  // emitted for the newest run only
    const tessaly::SimulationRun expected = tessaly::run_simulation(system);
    QVERIFY(difference(expected.yvector, form.dataStore().yvector) <= kSameSpectrum);
}

QTEST_MAIN(tst_Resimulation)
#include "tst_resimulation.moc"
