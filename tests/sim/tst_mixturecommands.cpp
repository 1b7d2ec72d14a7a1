// The mixture commands run as a user would: a hand-written GISSMO file
// imported (its methyl merged, the note on standard error), the result
// simulated by tessaly-sim, and a mixture fitted to a spectrum tessaly-sim
// wrote, the amounts relative to a reference kept in the fitted file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "programfiles.h"

namespace {

// Alanine-like: a methyl listed one by one, with the couplings among its members.
const char* const kGissmo = R"({"chemical shift": [{"ID": 7, "value": 1.47}, {"ID": 8, "value": 1.47},
    {"ID": 9, "value": 1.47}, {"ID": 10, "value": 3.77}],
  "J-coupling": [{"ID1": 7, "ID2": 8, "value": -12.5}, {"ID1": 7, "ID2": 9, "value": -12.5},
    {"ID1": 8, "ID2": 9, "value": -12.5}, {"ID1": 7, "ID2": 10, "value": 7.3},
    {"ID1": 8, "ID2": 10, "value": 7.3}, {"ID1": 9, "ID2": 10, "value": 7.3}]})";

// Two molecules and a standard; the measured spectrum is made with other amounts.
QByteArray mixture(double a, double b, double standard) {
    // Each arg() fills the lowest-numbered marker still left, so the order of the calls ties a to
    // "ala", b to "ab" and standard to "std". Doubles are written without regard to the locale:
    // mixture(2.0, 0.5, 1.0) gives the amounts 2, 0.5 and 1.
    return QStringLiteral(R"({"frequency": 400, "pointsK": 32, "widthPpm": 5, "molecules": [
  {"label": "ala", "amount": %1, "spins": [{"label": "Me", "shift": 1.47, "count": 3}, {"label": "H", "shift": 3.77}],
   "couplings": [{"between": ["Me", "H"], "J": 7.3}]},
  {"label": "ab", "amount": %2, "spins": [{"label": "A", "shift": 2.50}, {"label": "B", "shift": 2.56}],
   "couplings": [{"between": ["A", "B"], "J": 15.0}]},
  {"label": "std", "amount": %3, "spins": [{"label": "S", "shift": 0.5, "count": 9}]}]})")
        .arg(a)
        .arg(b)
        .arg(standard)
        .toUtf8();
}

}  // namespace

// The tests share nothing but the folder made in init(), so each one writes its own input and can
// run alone.
class tst_MixtureCommands : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void importMergesTheMethylAndBothProgramsReadIt();
    void importRefusesABrokenFile();
    void fitFindsTheAmountsRelativeToTheReference();
    void fitRefusesABadReference();

  private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // The first argument is either a subcommand (import, fit) or the file to simulate. LC_ALL=C
    // overrides the other locale variables, so the messages compared below don't depend on the
    // machine's language.
    Run run(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        return runProgram(arguments, env, {});
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_MixtureCommands::init() {
    // Replacing the pointer destroys the folder of the test before, with its files. Both fit tests
    // use names such as start.json and measured.csv, and one must not find the other's.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Four protons go in and two groups come out: 7, 8 and 9 share the shift 1.47 and become one spin
// of count 3. Of the six couplings, the three of -12.5 Hz lie inside that group and are dropped
// with a note, and the three of 7.3 Hz to proton 10 become one.
void tst_MixtureCommands::importMergesTheMethylAndBothProgramsReadIt() {
    writeFile(path("alanine.json"), kGissmo);
    const Run imported =
        run({"import", path("alanine.json"), "--label", "ala", "--out", path("mixture.json")});
    QCOMPARE(imported.code, 0);
    // The group's label is built from the IDs of its members, and the same label has to come back
    // in the line list further down.
    QVERIFY2(imported.err.contains(R"(the couplings inside group "H7/8/9")"), qPrintable(imported.err));
    const QJsonObject molecule =
        QJsonDocument::fromJson(readFile(path("mixture.json"))).object()["molecules"].toArray()[0].toObject();
    QCOMPARE(molecule["label"].toString(), QStringLiteral("ala"));
    QCOMPARE(molecule["spins"].toArray()[0].toObject()["count"].toInt(), 3);
    QCOMPARE(molecule["couplings"].toArray().size(), 1);
    // The second run reads the very file the import wrote, so the two formats are checked against
    // each other and not only against this test.
    const Run simulated = run({path("mixture.json"), "--line-list"});
    QCOMPARE(simulated.code, 0);
    QVERIFY2(simulated.out.contains("ala:H7/8/9"), qPrintable(simulated.out));
    QVERIFY2(simulated.out.contains("ala:H10"), qPrintable(simulated.out));
}

// The coupling points to proton 4 while the file lists proton 1 alone. The message has to give the
// place in the JSON, index included, and no output file may be left.
void tst_MixtureCommands::importRefusesABrokenFile() {
    writeFile(path("broken.json"), R"({"chemical shift": [{"ID": 1, "value": 1}], "J-coupling": [{"ID1": 1, "ID2": 4, "value": 2}]})");
    const Run r = run({"import", path("broken.json"), "--out", path("out.json")});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("J-coupling[0].ID2: no proton has ID 4"), qPrintable(r.err));
    QVERIFY(!QFile::exists(path("out.json")));
}

void tst_MixtureCommands::fitFindsTheAmountsRelativeToTheReference() {
    // The spectrum is made with 2 : 0.5 : 1 and the fit starts from 1 : 1 : 1, so the amounts
    // can't come out right unless the fit moves them.
    writeFile(path("truth.json"), mixture(2.0, 0.5, 1.0));
    QCOMPARE(run({path("truth.json"), "--csv", path("measured.csv")}).code, 0);
    writeFile(path("start.json"), mixture(1.0, 1.0, 1.0));
    // The region from 0.3 to 4 ppm takes in the shifts of all three molecules, from the standard
    // at 0.5 to the alanine-like H at 3.77. The reference has to be inside it for the ratios to
    // mean anything.
    const Run r = run({"fit", path("start.json"), "--measured", path("measured.csv"), "--region", "0.3:4",
                       "--reference", "std=0.25", "--out", path("fitted.json")});
    QVERIFY2(r.code == 0, qPrintable(r.err + r.out));
    QVERIFY2(r.out.contains("# amounts relative to \"std\" = 0.25"), qPrintable(r.out));
    const QJsonArray molecules = QJsonDocument::fromJson(readFile(path("fitted.json"))).object()["molecules"].toArray();
    // 2 : 0.5 : 1 with the standard at 0.25: 0.5 and 0.125. The noise-free
    // spectrum leaves only the stamping's own error.
    QVERIFY(std::abs(molecules[0].toObject()["amount"].toDouble() - 0.5) < 1e-3);
    QVERIFY(std::abs(molecules[1].toObject()["amount"].toDouble() - 0.125) < 1e-3);
    QVERIFY(molecules[0].toObject().contains("amountError"));
}

void tst_MixtureCommands::fitRefusesABadReference() {
    writeFile(path("start.json"), mixture(1.0, 1.0, 1.0));
    // The measured file is made from start.json itself and is valid, which leaves the reference
    // without "=AMOUNT" as the thing to refuse.
    QCOMPARE(run({path("start.json"), "--csv", path("measured.csv")}).code, 0);
    const Run r = run({"fit", path("start.json"), "--measured", path("measured.csv"), "--reference", "std",
                       "--out", path("fitted.json")});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("--reference: \"std\" is not LABEL=AMOUNT"), qPrintable(r.err));
    QVERIFY(!QFile::exists(path("fitted.json")));
}

// The test process needs no display: it only handles files and starts other programs.
QTEST_GUILESS_MAIN(tst_MixtureCommands)
#include "tst_mixturecommands.moc"
