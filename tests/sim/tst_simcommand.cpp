// The built tessaly-sim, run as a user would: exit codes, messages, the files
// it writes, and that a refused run writes nothing at all.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const kQuartet = R"({"spins": [{"label": "A", "shift": 1.0}, {"label": "B", "shift": 1.1}],
    "couplings": [{"between": ["A", "B"], "J": 10}]})";

struct Run {
    int code = -1;
    QString out;
    QString err;
};

void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class tst_SimCommand : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup() { dir_.reset(); }

    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void printsTheLineTableWithoutOutputOptions();
    void writesEveryFileAskedForWithoutADisplay();
    void warnsAboutLinesOutsideTheWindow();
    void helpAndVersion();

  private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    QStringList entries() const {
        return QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    Run run(const QStringList& arguments,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_SimCommand::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

Run tst_SimCommand::run(const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TESSALY_SIM_PATH), arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return result;
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void tst_SimCommand::badInputWritesNothing_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("arguments");  // "@" stands for the test's folder
    QTest::addColumn<QString>("message");        // part of what stderr says

    const QByteArray good = kQuartet;
    const QString sys = QStringLiteral("@/system.json");
    QTest::newRow("no system file") << good << QStringList{} << "no spin-system file given";
    QTest::newRow("two system files")
        << good << QStringList{sys, sys} << "one spin-system file expected, 2 given";
    QTest::newRow("unknown option") << good << QStringList{sys, "--cvs", "@/out.csv"}
                                    << "Unknown option 'cvs'";
    QTest::newRow("unknown units") << good << QStringList{sys, "--csv", "@/out.csv", "--units", "furlong"}
                                   << "--units: \"furlong\" is neither ppm nor hz";
    QTest::newRow("flat picture") << good << QStringList{sys, "--png", "@/out.png", "--size", "1200x0"}
                                  << "--size: \"1200x0\" is not WIDTHxHEIGHT";
    QTest::newRow("empty range") << good << QStringList{sys, "--png", "@/out.png", "--range", "1:1"}
                                 << "--range: \"1:1\" is not FROM:TO with two different numbers";
    QTest::newRow("empty file name") << good << QStringList{sys, "--csv", ""} << "--csv: empty file name";
    QTest::newRow("missing system file") << good << QStringList{"@/absent.json"} << "absent.json: ";
    QTest::newRow("malformed system file")
        << QByteArray("{\"spins\": [") << QStringList{sys, "--csv", "@/old.csv"}
        << "malformed JSON at line 1";
    QTest::newRow("refused system file")
        << QByteArray(R"({"spins": [{"shift": 1}, {"label": "A", "shift": 2}]})")
        << QStringList{sys, "--csv", "@/out.csv"} << "duplicate label \"A\"";
    // Finite shifts whose frequencies in Hz overflow once made the diagonalisation give up.
    QTest::newRow("absurd shift")
        << QByteArray(R"({"spins": [{"shift": 1e306}, {"shift": 1}, {"shift": -1e306}],
        "couplings": [{"between": ["A", "B"], "J": 5}]})")
        << QStringList{sys, "--csv", "@/out.csv", "--png", "@/out.png"}
        << "system.json: spins[0].shift: 1e+306 ppm is out of range (from -10000 to 10000 ppm)";
    QTest::newRow("a group, before the block path is connected")
        << QByteArray(R"({"spins": [{"label": "CH3", "shift": 1, "count": 3}]})")
        << QStringList{sys, "--csv", "@/out.csv"} << "need the block path";
    QTest::newRow("one output folder missing")
        << good << QStringList{sys, "--csv", "@/out.csv", "--jcamp", "@/out.jdx", "--pdf", "@/none/out.pdf"}
        << "none/out.pdf: no such directory";
    QTest::newRow("output is a folder") << good << QStringList{sys, "--jcamp", "@"} << ": is a directory";
    QTest::newRow("one file for two outputs")
        << good << QStringList{sys, "--csv", "@/same", "--png", "@/same"} << "same: named twice";
    QTest::newRow("output over the input")
        << good << QStringList{sys, "--csv", sys} << "system.json: named twice";
}

void tst_SimCommand::badInputWritesNothing() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    writeFile(path("system.json"), json);
    writeFile(path("old.csv"), "old\n");
    for (QString& argument : arguments) argument.replace(QLatin1Char('@'), dir_->path());

    const Run result = run(arguments);
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.startsWith(QStringLiteral("tessaly-sim: ")) && result.err.contains(message),
             qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(entries(), QStringList({"old.csv", "system.json"}));
    QCOMPARE(readFile(path("old.csv")), QByteArray("old\n"));
}

void tst_SimCommand::printsTheLineTableWithoutOutputOptions() {
    writeFile(path("system.json"), kQuartet);
    const Run result = run({path("system.json")});
    QCOMPARE(result.code, 0);
    QVERIFY(result.err.isEmpty());
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);  // two comment lines and four transitions
    QVERIFY(lines[0].startsWith(QStringLiteral("# 4 transitions")));
    QCOMPARE(entries(), QStringList{"system.json"});
}

void tst_SimCommand::writesEveryFileAskedForWithoutADisplay() {
    writeFile(path("system.json"), kQuartet);
    writeFile(path("out.csv"), "old\n");  // replaced
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));

    const Run result =
        run({path("system.json"), "--csv", path("out.csv"), "--jcamp", path("out.jdx"), "--png",
             path("out.png"), "--pdf", path("out.pdf"), "--size", "300x200", "--lines"},
            env);
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    QVERIFY(result.out.startsWith(QStringLiteral("# 4 transitions")));
    QCOMPARE(entries(), QStringList({"out.csv", "out.jdx", "out.pdf", "out.png", "system.json"}));
    QVERIFY(readFile(path("out.csv")).startsWith("ppm,intensity\n0,0\n"));
    QVERIFY(readFile(path("out.jdx")).startsWith("##TITLE=system\n##JCAMP-DX=5.01\n"));
    QCOMPARE(QImage(path("out.png")).size(), QSize(300, 200));
    QVERIFY(readFile(path("out.pdf")).startsWith("%PDF-"));
}

void tst_SimCommand::warnsAboutLinesOutsideTheWindow() {
    writeFile(path("system.json"), R"({"spins": [{"shift": -1}, {"shift": 3}]})");
    const Run result = run({path("system.json"), "--csv", path("out.csv")});
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err,
             QStringLiteral("tessaly-sim: warning: 2 of 4 transitions (intensity 0.5 of 1) lie outside "
                            "the spectral window from 0 to 12 ppm and are missing from the spectrum\n"));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(entries(), QStringList({"out.csv", "system.json"}));
}

void tst_SimCommand::helpAndVersion() {
    const Run version = run({"--version"});
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out, QStringLiteral("tessaly-sim " TESSALY_VERSION "\n"));

    const Run help = run({"--help"});
    QCOMPARE(help.code, 0);
    for (const char* option : {"--csv <FILE>", "--jcamp <FILE>", "--png <FILE>", "--pdf <FILE>", "--lines",
                               "--units <UNITS>", "--size <WxH>", "--range <FROM:TO>", "Exit status"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);
}

QTEST_GUILESS_MAIN(tst_SimCommand)
#include "tst_simcommand.moc"
