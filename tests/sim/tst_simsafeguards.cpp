// The built tessaly-sim under hostile conditions: stopped by a signal while it
// writes, killed outright, standard output redirected onto a named file, an
// input that is a FIFO, a path near PATH_MAX, labels that carry escape
// sequences, and files read leniently. Every wait is for an event (data on a
// pipe, the process's end), never a fixed time.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

#include "programfiles.h"
#include "simulation/spinsystemfile.h"

namespace {

void useCLocale(QProcess& process) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
}

}  // namespace

class tst_SimSafeguards : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void signalWhileWritingLeavesNoTemporaryFile_data();
    void signalWhileWritingLeavesNoTemporaryFile();
    void nextRunRemovesWhatAKilledRunLeft();
    void standardOutputOnANamedFileIsRefused_data();
    void standardOutputOnANamedFileIsRefused();
    void inputsThatAreNotRegularFilesAreRefused_data();
    void inputsThatAreNotRegularFilesAreRefused();
    void aTargetNearTheLongestPathIsWritten();
    void labelsWithEscapeSequencesAreRefused();
    void fitToStandardOutputWritesOnlyTheSystem();
    void lenientReadsAreNamed();
    void hostileExchangeAndRateInputsEndWithTheirKind_data();
    void hostileExchangeAndRateInputsEndWithTheirKind();

  private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    QStringList entries() const {
        return QDir(dir_->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    Run run(const QStringList& arguments, const std::function<void(QProcess&)>& prepare = {});
    // Starts `arguments` with standard output into a FIFO that no one reads,
    // and returns once the program has begun writing there: by then every
    // temporary file is written, and the program is blocked until killed.
    void startBlockedWriter(QProcess& process, const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> dir_;
    int fifoReader_ = -1;
};

void tst_SimSafeguards::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    writeFile(path("system.json"), kQuartet);
}

void tst_SimSafeguards::cleanup() {
    if (fifoReader_ >= 0) ::close(fifoReader_);
    fifoReader_ = -1;
    dir_.reset();
}

Run tst_SimSafeguards::run(const QStringList& arguments, const std::function<void(QProcess&)>& prepare) {
    QProcess settings;
    useCLocale(settings);
    return runProgram(arguments, settings.processEnvironment(), prepare);
}

void tst_SimSafeguards::startBlockedWriter(QProcess& process, const QStringList& arguments) {
    const QByteArray fifo = QFile::encodeName(path("stdout.fifo"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // Open for reading first, so that the program's open for writing does not wait.
    fifoReader_ = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QCOMPARE_GE(fifoReader_, 0);
    useCLocale(process);
    process.setStandardOutputFile(path("stdout.fifo"));
    process.start(QStringLiteral(TESSALY_SIM_PATH), arguments);
    QVERIFY(process.waitForStarted());
    pollfd ready{fifoReader_, POLLIN, 0};
    QCOMPARE(::poll(&ready, 1, 120000), 1);
    QCOMPARE(process.state(), QProcess::Running);
}

// The CSV (a megabyte) fills the pipe: the program stops in its write to
// standard output, its temporary file written, and a signal reaches it there.
void tst_SimSafeguards::signalWhileWritingLeavesNoTemporaryFile_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void tst_SimSafeguards::signalWhileWritingLeavesNoTemporaryFile() {
    QFETCH(int, signal);
    writeFile(path("out.jdx"), "old\n");
    QProcess process;
    startBlockedWriter(process, {path("system.json"), "--csv", "-", "--jcamp", path("out.jdx")});
    QVERIFY2(entries().filter(".out.jdx.tessaly-").size() == 1, qPrintable(entries().join(' ')));
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(120000));
    // Ended by the signal itself, as if it had not been caught.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(entries(), QStringList({"out.jdx", "stdout.fifo", "system.json"}));
    QCOMPARE(readFile(path("out.jdx")), QByteArray("old\n"));
}

// SIGKILL cannot be caught; the next run into the folder removes what was
// left, but not the temporary files of a process that still runs.
void tst_SimSafeguards::nextRunRemovesWhatAKilledRunLeft() {
    writeFile(path("out.jdx"), "old\n");
    const QString live = QStringLiteral(".other.csv.tessaly-%1-0").arg(::getpid());
    writeFile(path(live), "a live process's\n");
    QProcess process;
    startBlockedWriter(process, {path("system.json"), "--csv", "-", "--jcamp", path("out.jdx")});
    const QString left = QStringLiteral(".out.jdx.tessaly-%1-0").arg(process.processId());
    ::kill(pid_t(process.processId()), SIGKILL);
    QVERIFY(process.waitForFinished(120000));
    QVERIFY2(entries().contains(left), qPrintable(entries().join(' ')));
    QCOMPARE(readFile(path("out.jdx")), QByteArray("old\n"));

    const Run next = run({path("system.json"), "--csv", path("out.csv")});
    QCOMPARE(next.code, 0);
    QCOMPARE(entries(), QStringList({live, "out.csv", "out.jdx", "stdout.fifo", "system.json"}));
}

// Standard output redirected onto a file the run also names would take two
// outputs into one file, one lost; onto an input, it has overwritten it.
void tst_SimSafeguards::standardOutputOnANamedFileIsRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("redirected");
    QTest::addColumn<QString>("message");
    const QString sys = QStringLiteral("@system.json");
    QTest::newRow("an output") << QStringList{sys, "--csv", "-", "--jcamp", "@out.jdx"} << "out.jdx"
                               << "standard output is the file of --jcamp \"@out.jdx\"; both would write it";
    QTest::newRow("an output, nothing to standard output")
        << QStringList{sys, "--jcamp", "@out.jdx"} << "out.jdx"
        << "standard output is the file of --jcamp";
    QTest::newRow("the spin-system file") << QStringList{sys} << "system.json"
                                          << "standard output is the spin-system file \"@system.json\"";
    QTest::newRow("the measured spectrum")
        << QStringList{sys, "--measured", "@m.csv", "--csv", "@out.csv"} << "m.csv"
        << "standard output is the measured spectrum \"@m.csv\"";
    QTest::newRow("fit's output") << QStringList{"fit", sys, "--measured", "@m.csv", "--out", "@fitted.json"}
                                  << "fitted.json"
                                  << "standard output is the file of --out \"@fitted.json\"";
}

void tst_SimSafeguards::standardOutputOnANamedFileIsRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, redirected);
    QFETCH(QString, message);
    writeFile(path("m.csv"), "ppm,y\n1,0\n2,1\n");
    writeFile(path("out.jdx"), "old\n");
    writeFile(path("fitted.json"), "old\n");
    for (QString& argument : arguments) argument.replace('@', dir_->path() + '/');
    message.replace('@', dir_->path() + '/');
    const QByteArray before = readFile(path(redirected));
    const Run result = run(arguments, [&](QProcess& process) {
        process.setStandardOutputFile(path(redirected), QIODevice::Append);
    });
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(readFile(path(redirected)), before);
}

// A FIFO without a writer would block the program for ever; a device never ends.
void tst_SimSafeguards::inputsThatAreNotRegularFilesAreRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("spin-system FIFO")
        << QStringList{"@in.fifo"} << "@in.fifo: is a FIFO (named pipe), not a regular file";
    QTest::newRow("spin-system device")
        << QStringList{"/dev/zero"} << "/dev/zero: is a device, not a regular file";
    QTest::newRow("measured FIFO") << QStringList{"@system.json", "--measured", "@in.fifo"}
                                   << "\"@in.fifo\" is a FIFO (named pipe), not a regular file";
    QTest::newRow("fit's measured FIFO")
        << QStringList{"fit", "@system.json", "--measured", "@in.fifo", "--out", "@f.json"}
        << "\"@in.fifo\" is a FIFO (named pipe), not a regular file";
}

void tst_SimSafeguards::inputsThatAreNotRegularFilesAreRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QCOMPARE(::mkfifo(QFile::encodeName(path("in.fifo")).constData(), 0600), 0);
    for (QString& argument : arguments) argument.replace('@', dir_->path() + '/');
    message.replace('@', dir_->path() + '/');
    const Run result = run(arguments);
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

// 4,090 characters with a 15-character name: the temporary file's full path
// would pass PATH_MAX, but it is opened relative to its folder.
void tst_SimSafeguards::aTargetNearTheLongestPathIsWritten() {
    const QString name = QStringLiteral("spectrum123.csv");
    QString folder = dir_->path();
    const int wanted = 4090 - name.size() - 1;
    while (folder.size() < wanted) {
        const int room = wanted - folder.size() - 1;
        const QString part(std::min(room, 200), QLatin1Char('d'));
        folder += QLatin1Char('/') + part;
        QVERIFY(QDir().mkdir(folder) || room < 1);
    }
    const QString target = folder + QLatin1Char('/') + name;
    QCOMPARE(target.size(), 4090);
    writeFile(target, "old\n");
    const Run result = run({path("system.json"), "--csv", target});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QVERIFY(readFile(target).startsWith("ppm,"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{name});
}

// A label reaches the plot and terminals as it is: an escape sequence in one
// is refused, and the message shows it escaped, never raw.
void tst_SimSafeguards::labelsWithEscapeSequencesAreRefused() {
    writeFile(path("hostile.json"), R"({"spins": [{"label": "A\u001b]0;owned\u0007", "shift": 1}]})");
    const Run result = run({path("hostile.json")});
    QCOMPARE(result.code, 2);
    QVERIFY2(
        result.err.contains(R"(spins[0].label: "A\x1b]0;owned\x07" holds a control or invisible character)"),
        qPrintable(result.err));
    QVERIFY(!result.err.contains(QChar(0x1b)));
}

// With --out -, standard output is the fitted system alone, read back as any
// spin-system file; the table goes to standard error.
void tst_SimSafeguards::fitToStandardOutputWritesOnlyTheSystem() {
    writeFile(path("truth.json"), R"({"frequency": 60, "lineWidth": 0.8, "pointsK": 8, "widthPpm": 4,
        "spins": [{"label": "CH3", "shift": 1.21, "count": 3}, {"label": "CH2", "shift": 1.38, "count": 2}],
        "couplings": [{"between": ["CH3", "CH2"], "J": 7.1}]})");
    QCOMPARE(run({path("truth.json"), "--jcamp", path("measured.jdx")}).code, 0);
    const Run result = run(
        {"fit", path("truth.json"), "--measured", path("measured.jdx"), "--region", "1.0:1.6", "--out", "-"});
    QVERIFY2(result.code == 0 || result.code == 1, qPrintable(result.err));
    QVERIFY2(result.err.contains("# residual"), qPrintable(result.err));
    const tessaly::SpinSystem fitted = tessaly::parse_spin_system(result.out.toStdString());
    QCOMPARE(fitted.groups.size(), size_t(2));
    writeFile(path("fitted.json"), result.out.toUtf8());
    QCOMPARE(run({path("fitted.json"), "--csv", path("fitted.csv")}).code, 0);
}

// What is read leniently is said on standard error; units that contradict are refused.
void tst_SimSafeguards::lenientReadsAreNamed() {
    writeFile(path("three.csv"), "ppm,y,z\n1,0,9\n2,1,9\n");
    Run result = run({"convert", path("three.csv"), "--csv", path("out.csv"), "--observe", "400"});
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.contains("note: \"" + path("three.csv") + "\": column 2 is read as y"),
             qPrintable(result.err));

    result = run({"convert", path("three.csv"), "--csv", path("out.csv"), "--observe", "400",
                  "--measured-units", "hz"});
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.contains("the header says x is in ppm, but Hz was given: the two disagree"),
             qPrintable(result.err));

    const QByteArray block =
        "##TITLE= %1\n##DATA TYPE= NMR SPECTRUM\n##.OBSERVE FREQUENCY= 100\n##XUNITS= HZ\n"
        "##FIRSTX= %2\n##LASTX= %3\n##XYDATA=(X++(Y..Y))\n%2 1 2\n##END=\n";
    writeFile(path("two.jdx"), "##TITLE= pair\n##JCAMP-DX= 5.01\n##DATA TYPE= LINK\n##BLOCKS= 2\n" +
                                   QString::fromLatin1(block).arg("first").arg(10).arg(20).toLatin1() +
                                   QString::fromLatin1(block).arg("second").arg(30).arg(40).toLatin1() +
                                   "##END=\n");
    result = run({"convert", path("two.jdx"), "--csv", "-", "--units", "hz"});
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.contains("the file holds 2 spectra; spectrum 1 is read (--block N selects another)"),
             qPrintable(result.err));
    result = run({"convert", path("two.jdx"), "--csv", "-", "--units", "hz", "--block", "2"});
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.contains("spectrum 2 is read"), qPrintable(result.err));
    QVERIFY2(result.out.contains("\n30,"), qPrintable(result.out));
}

// Exchange files and rate tables a careless or hostile user gives: each is
// refused as bad input (2) or fails as a computation (1) with its reason,
// at once; never an abort, never a result that is no number.
void tst_SimSafeguards::hostileExchangeAndRateInputsEndWithTheirKind_data() {
    QTest::addColumn<QByteArray>("file");  // written to @in, unless empty
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QByteArray nines = R"({"spins": [{"label": "A", "shift": 1, "count": 9}, {"label": "B", "shift": 2, "count": 9}],
        "exchange": [{"label": "s", "swap": [["A", "B"]], "rate": 10}]})";
    QTest::newRow("two groups of nine swapped") << nines << QStringList{"@in", "--lines"} << 2 << "262144 states";
    const QByteArray vanishing = R"({"species": [
        {"label": "a", "population": 1, "spins": [{"label": "A", "shift": 2.0}]},
        {"label": "b", "population": 1e-160, "spins": [{"label": "A", "shift": 2.5}]}],
        "exchange": [{"label": "k", "between": ["a", "b"], "rate": 1}]})";
    QTest::newRow("vanishing population") << vanishing << QStringList{"@in", "--lines"} << 2
                                          << "the way back from \"b\" runs at 1e+160";
    const QByteArray escaped = R"({"species": [
        {"label": "a", "population": 0.5, "spins": [{"label": "A", "shift": 2.0}]},
        {"label": "b", "population": 0.5, "spins": [{"label": "A", "shift": 2.5}]}],
        "exchange": [{"label": "k\u001b[2J", "between": ["a", "b"], "rate": 1}]})";
    QTest::newRow("process label with an escape")
        << escaped << QStringList{"@in", "--lines"} << 2 << R"(exchange[0].label: "k\x1b[2J" holds a control)";
    QTest::newRow("rates from a device") << QByteArray() << QStringList{"eyring", "/dev/zero"} << 2
                                         << "\"/dev/zero\" is a device, not a regular file";
    QTest::newRow("rates from a FIFO") << QByteArray() << QStringList{"eyring", "@in.fifo"} << 2
                                       << "is a FIFO (named pipe), not a regular file";
    QTest::newRow("a subnormal rate") << QByteArray("250,5e-324\n270,80\n290,410\n") << QStringList{"eyring", "@in"}
                                      << 2 << "is no finite number in double precision";
    QTest::newRow("a temperature of 1e-300 K") << QByteArray("1e-300,12\n270,80\n290,410\n")
                                               << QStringList{"eyring", "@in"} << 2 << "no finite result";
}

void tst_SimSafeguards::hostileExchangeAndRateInputsEndWithTheirKind() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    if (!file.isEmpty()) writeFile(path("in"), file);
    QCOMPARE(::mkfifo(QFile::encodeName(path("in.fifo")).constData(), 0600), 0);
    for (QString& argument : arguments) argument.replace('@', dir_->path() + '/');
    const Run result = run(arguments);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!result.err.contains(QChar(0x1b)));
    QVERIFY2(!result.out.contains(QStringLiteral("inf")) && !result.out.contains(QStringLiteral("nan")),
             qPrintable(result.out));
}

QTEST_GUILESS_MAIN(tst_SimSafeguards)
#include "tst_simsafeguards.moc"
