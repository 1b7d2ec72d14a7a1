// The built tessaly-sim, run as a user would: exit codes, messages, the files
// it writes, and that a refused or failed run changes no file at all.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>

#include "exchange/exchangefile.h"
#include "programfiles.h"
#include "simulation/spinsystemfile.h"

namespace {

// The system's messages in English, whatever the machine's language.
QProcessEnvironment cLocale() {
    // Starts from a copy of the caller's environment, so PATH and the like stay in place. Some
    // tests compare the system's own error text, such as "No space left on device", which LC_ALL=C
    // keeps in English.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

// stat() follows symbolic links, so a link to a device counts as one. A path that doesn't exist
// gives false.
bool isCharacterDevice(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

// Every test, and every row of a table-driven one, runs between init() and cleanup() in a folder
// of its own. The usual pattern is to write the input there, run the program, then compare the
// exit code, both output streams and the exact list of files left in the folder.
class tst_SimCommand : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the
    // table, and the test then runs once per row.
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void outputPaths_data();
    void outputPaths();
    void fullFileSystemChangesNothing();
    void failedStandardOutput_data();
    void failedStandardOutput();
    void printsTheLineTableWithoutOutputOptions();
    void printsTheChemistsLineList();
    void writesEveryFileAskedForWithoutADisplay();
    void warnsAboutLinesOutsideTheWindow();
    void statesTheErrorOfAClusteredMolecule();
    void measuredSpectrumUnderTheSimulation();
    void convertWritesWhatWasRead();
    void overlayPictureShowsTheMeasuredPeak();
    void fitFindsTheSystemThatMadeTheSpectrum();
    void fitStopsAtCtrlCWithTheBestPoint();
    void fitGivesEachGroupItsOwnWidth();
    void fitTakesAMoleculeBeyondTheBlockPath();
    void fitFindsTheRateOfAnExchangingPair();
    void fitRefusesUnknownExchangeLabels();
    void fitRefusesBadInput_data();
    void fitRefusesBadInput();
    void examplesRunWithTheirGroups_data();
    void examplesRunWithTheirGroups();
    void dimethylformamideExampleSimulatesItsExchange();
    void helpAndVersion();

  private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // Hidden and special files too: temporary files are hidden, FIFOs are "system".
    QStringList entries(const QString& folder = QString()) const {
        // An empty argument means the test's own folder. The names come sorted, which is why the
        // lists they are compared with are written in alphabetical order.
        return QDir(folder.isEmpty() ? dir_->path() : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The environment defaults to the C locale. The prepare hook gets the QProcess to change, as
    // failedStandardOutput() does for the program and its standard output.
    Run run(const QStringList& arguments, const QProcessEnvironment& env = cLocale(),
            const std::function<void(QProcess&)>& prepare = {});
    // Returns false when the folder can't be made or mounted, and the callers then skip their test
    // instead of failing it.
    bool mountTmpfs(const QString& folder, const char* options);
    // Declared outside the slots, so that Qt Test doesn't take it for a test.
    void setUp(const QString& step, QString& skip);

    std::unique_ptr<QTemporaryDir> dir_;
    QStringList mounts_;  // unmounted at cleanup, before the folder is removed
};

void tst_SimCommand::init() {
    // cleanup() has already emptied the pointer, so each test starts with a new folder and no file
    // from the one before.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Runs after every test, failed and skipped ones too. Mounts are undone from the last to the
// first, and before the folder goes, since a folder in use as a mount point can't be removed.
void tst_SimCommand::cleanup() {
    while (!mounts_.isEmpty()) ::umount(QFile::encodeName(mounts_.takeLast()).constData());
    // Deletes the folder with all it holds. From here until the next init() there is no folder, so
    // path() must not be called.
    dir_.reset();
    // No output path may ever replace the system's own device.
    QVERIFY(isCharacterDevice("/dev/null"));
}

// A tiny file system of our own, where root may mount one (skipped elsewhere).
bool tst_SimCommand::mountTmpfs(const QString& folder, const char* options) {
    // The mount point has to exist before mount() is called; mkpath() also succeeds when it is
    // there already.
    if (!QDir().mkpath(folder)) return false;
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) != 0) return false;
    // Recorded only once the mount has succeeded, so cleanup() unmounts exactly what was mounted.
    // This also holds when a later step, such as the remount as read-only, fails.
    mounts_ << folder;
    return true;
}

// One step of a row's setup, in the test's folder: "dir:a", "fifo:p", "link:l>target",
// "hard:h>target", "readonly:ro" (a folder no one may write to, root included),
// "device:d" (a character device: root's own node for the null device, so that a
// fault replaces that node and not the system's; others link to /dev/null, which
// they cannot replace). Sets skip to the reason when this machine cannot make it.
void tst_SimCommand::setUp(const QString& step, QString& skip) {
    // The step is cut at the first colon and then at ">". For example "link:out.csv>old.csv" gives
    // the kind "link", the name "out.csv" and the target "old.csv"; a step without ">" has an
    // empty target.
    const QString kind = step.section(QLatin1Char(':'), 0, 0);
    const QString rest = step.section(QLatin1Char(':'), 1);
    const QString name = rest.section(QLatin1Char('>'), 0, 0);
    const QByteArray native = QFile::encodeName(path(name));
    const QByteArray target = QFile::encodeName(rest.section(QLatin1Char('>'), 1));
    if (kind == QLatin1String("dir")) {
        // A failed check in this function returns from this function only. The caller has to ask
        // QTest::currentTestFailed() before it goes on.
        QVERIFY(QDir(dir_->path()).mkdir(name));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    } else if (kind == QLatin1String("link")) {
        // The target is stored as written, relative to the folder of the link. It needn't exist,
        // which is how a row gets a link to a missing file.
        QCOMPARE(::symlink(target.constData(), native.constData()), 0);
    } else if (kind == QLatin1String("hard")) {
        // Unlike a symbolic link's text, a hard link's target is looked up from the current
        // directory, so it needs its full path. The target must exist by now.
        QCOMPARE(::link(QFile::encodeName(path(QFile::decodeName(target))).constData(), native.constData()),
                 0);
    } else if (kind == QLatin1String("device")) {
        // The program should see a character device either way: root gets a real node, and others
        // get a link that leads to one.
        if (::geteuid() == 0)
            QCOMPARE(::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else
            QCOMPARE(::symlink("/dev/null", native.constData()), 0);
    } else if (kind == QLatin1String("readonly")) {
        // Permission bits stop an ordinary user but not root, so the two cases need different
        // means. An empty folder of mode 0555 can still be removed at cleanup, since that takes
        // write permission on its parent.
        if (::geteuid() != 0) {
            QVERIFY(QDir(dir_->path()).mkdir(name));
            QCOMPARE(::chmod(native.constData(), 0555), 0);
        } else if (!mountTmpfs(path(name), "size=64k") ||
                   ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            // Reported through skip and not as a failure, because the machine is what lacks
            // something. A tmpfs that was mounted but couldn't be made read-only is still undone
            // by cleanup().
            skip = QStringLiteral(
                "root writes to any folder but on a read-only file system, and none can be "
                "mounted here");
        }
    } else {
        // A misspelt step fails the row, which would otherwise run without the setup it relies on.
        QFAIL(qPrintable(QStringLiteral("unknown setup step ") + step));
    }
}

Run tst_SimCommand::run(const QStringList& arguments, const QProcessEnvironment& env,
                        const std::function<void(QProcess&)>& prepare) {
    return runProgram(arguments, env, prepare);
}

// Each row must end in exit code 2, with its message on standard error and no file touched. Rows
// with the good system have their fault in the arguments; the others bring a faulty system of
// their own.
void tst_SimCommand::badInputWritesNothing_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("arguments");  // "@" stands for the test's folder
    QTest::addColumn<QString>("message");        // part of what stderr says

    const QByteArray good = kQuartet;
    const QString sys = QStringLiteral("@/system.json");
    QTest::newRow("no system file") << good << QStringList{} << "no spin-system file given";
    // The row also asks for an output, so a program that wrote before reading all its input would
    // leave out.csv behind and fail the check of the folder.
    QTest::newRow("measured spectrum missing")
        << good << QStringList{sys, "--measured", "@/none.jdx", "--csv", "@/out.csv"} << "none.jdx";
    QTest::newRow("convert without --csv")
        << good << QStringList{"convert", sys} << "convert needs --csv FILE (- for standard output)";
    QTest::newRow("convert with a picture")
        << good << QStringList{"convert", sys, "--csv", "@/out.csv", "--png", "@/out.png"}
        << "convert writes CSV only; --png does not apply";
    // The system file stands in for the measurement here; the refusal expected is the one about
    // the frequency.
    QTest::newRow("bad observe frequency") << good << QStringList{sys, "--measured", sys, "--observe", "-5"}
                                           << "--observe: \"-5\" is not a frequency";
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
    // The output named is old.csv, which exists: its old contents must survive an input that can't
    // even be parsed.
    QTest::newRow("malformed system file")
        << QByteArray("{\"spins\": [") << QStringList{sys, "--csv", "@/old.csv"}
        << "malformed JSON at line 1";
    // The first spin has no label and takes "A" by default, which then clashes with the label
    // written out in the second.
    QTest::newRow("refused system file")
        << QByteArray(R"({"spins": [{"shift": 1}, {"label": "A", "shift": 2}]})")
        << QStringList{sys, "--csv", "@/out.csv"} << "duplicate label \"A\"";
    // Finite shifts whose frequencies in Hz overflow once made the diagonalisation give up.
    QTest::newRow("absurd shift")
        << QByteArray(R"({"spins": [{"shift": 1e306}, {"shift": 1}, {"shift": -1e306}],
        "couplings": [{"between": ["A", "B"], "J": 5}]})")
        << QStringList{sys, "--csv", "@/out.csv", "--png", "@/out.png"}
        << "system.json: spins[0].shift: 1e+306 ppm is out of range (from -10000 to 10000 ppm)";
    // 13 protons in one coupled chain: the largest block has C(13, 6) states.
    QByteArray chain = R"({"spins": [{"shift": 1.0})";
    QByteArray couplings;
    // Builds shifts from 1.00 to 1.12 ppm and links each spin to the one before. The labels are
    // the default letters: i = 1 couples A with B and i = 12 couples L with M. The separator is
    // left out for the first coupling, since JSON allows no leading comma.
    for (int i = 1; i < 13; ++i) {
        chain += QStringLiteral(R"(, {"shift": %1})").arg(1.0 + 0.01 * i).toUtf8();
        couplings += QStringLiteral(R"(%1{"between": ["%2", "%3"], "J": 7})")
                         .arg(i > 1 ? ", " : "")
                         .arg(QChar('A' + i - 1))
                         .arg(QChar('A' + i))
                         .toUtf8();
    }
    // C(13, 6) = 1716 is above the limit of 1024 states. The row gives --exact because a large
    // system may otherwise be split into weakly coupled clusters, as
    // statesTheErrorOfAClusteredMolecule() shows.
    QTest::newRow("a block beyond the limit, exactly")
        << chain + R"(], "couplings": [)" + couplings + "]}"
        << QStringList{sys, "--csv", "@/out.csv", "--exact"}
        << "the largest block of this spin system has 1716 states; at most 1024 can be diagonalised (use "
           "equivalent groups to shrink it); it cannot be simulated exactly";
    QTest::newRow("a negative tolerance") << good << QStringList{sys, "--tolerance", "-1"}
                                          << "--tolerance: \"-1\" is not a number of Hz, at least 0";
    QTest::newRow("tolerance and exact") << good << QStringList{sys, "--tolerance", "1", "--exact"}
                                         << "--tolerance and --exact exclude each other";
    // The first two outputs are fine and only the third has no folder. None may be written, so all
    // the paths have to be checked before the first file is.
    QTest::newRow("one output folder missing")
        << good << QStringList{sys, "--csv", "@/out.csv", "--jcamp", "@/out.jdx", "--pdf", "@/none/out.pdf"}
        << "none/out.pdf\": its folder \"@/none\" does not exist";
    QTest::newRow("output is a folder")
        << good << QStringList{sys, "--jcamp", "@"} << ": is a folder, not a file";
    // The file doesn't exist yet, so the clash has to be found without one to look at.
    QTest::newRow("one file for two outputs")
        << good << QStringList{sys, "--csv", "@/same", "--png", "@/same"}
        << "--png \"@/same\": is the same file as --csv \"@/same\"";
    QTest::newRow("output over the input")
        << good << QStringList{sys, "--csv", sys} << "system.json\": is the spin-system file";
    QTest::newRow("an output option twice")
        << good << QStringList{sys, "--csv", "@/a.csv", "--csv", "@/b.csv"}
        << "--csv is given 2 times; give it once";
    QTest::newRow("a setting twice") << good << QStringList{sys,   "--png",   "@/a.png", "--range",
                                                            "1:2", "--range", "2:3"}
                                     << "--range is given 2 times; give it once";
    // The newline and the escape character must reach the terminal as the visible text \n and
    // \x1b. Sent raw, they could break up the message or control the terminal.
    QTest::newRow("control characters in a value")
        << good << QStringList{sys, "--units", "p\npm\x1b[2J"} << "--units: \"p\\npm\\x1b[2J\" is neither";
    // The limit in the message follows from the quartet's spectrum: 12 ppm over 65536 points,
    // times 4, is 0.000732422 ppm. The range asked for is 1e-09 ppm wide.
    QTest::newRow("range narrower than four points")
        << good << QStringList{sys, "--png", "@/out.png", "--range", "1.5:1.500000001"}
        << "--range: 1.5:1.500000001 spans 1e-09 ppm, narrower than 4 points of the spectrum (0.000732422 "
           "ppm)";
    // Both ends are valid doubles, but their distance of 2e308 is above the largest double, about
    // 1.8e308, and would become infinite.
    QTest::newRow("range too wide for a double")
        << good << QStringList{sys, "--png", "@/out.png", "--range", "-1e308:1e308"}
        << "wider than a double can hold";
    // All the options that claim standard output are named in one message, --lines among them
    // although it takes no file name. The next row covers the wording for two.
    QTest::newRow("two outputs on standard output")
        << good << QStringList{sys, "--csv", "-", "--jcamp", "-", "--lines"}
        << "standard output takes one output only, but --csv -, --jcamp - and --lines all ask for it";
    QTest::newRow("both line outputs")
        << good << QStringList{sys, "--lines", "--line-list"}
        << "standard output takes one output only, but --lines and --line-list both ask for it";
    // The system is valid and --lines accepts it, as
    // dimethylformamideExampleSimulatesItsExchange() shows. Only the list with a group and a flip
    // for each line is refused.
    QTest::newRow("line list of a system under exchange")
        << readFile(QStringLiteral(TESSALY_EXAMPLES "/dimethylformamide.json"))
        << QStringList{sys, "--line-list"} << "--line-list: a system under exchange has no lines of its own";
    QTest::newRow("a picture on standard output")
        << good << QStringList{sys, "--pdf", "-"} << "--pdf: a picture cannot go to standard output";
}

void tst_SimCommand::badInputWritesNothing() {
    QFETCH(QByteArray, json);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    writeFile(path("system.json"), json);
    // An existing file beside the input shows whether a refused run damages something that was
    // there before.
    writeFile(path("old.csv"), "old\n");
    // The rows are written before the folder exists, so the marker is replaced here: "@/out.csv"
    // becomes a path in the folder, and a lone "@" the folder itself. The message needs the same,
    // as it quotes the paths.
    for (QString& argument : arguments) argument.replace(QLatin1Char('@'), dir_->path());
    message.replace(QLatin1Char('@'), dir_->path());

    const Run result = run(arguments);
    // 2 stands for a refused request. A valid run that fails while writing ends with 1, as in
    // fullFileSystemChangesNothing().
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.startsWith(QStringLiteral("tessaly-sim: ")) && result.err.contains(message),
             qPrintable(result.err));
    QVERIFY(result.out.isEmpty());
    // The list must match exactly, hidden files included, so a forgotten temporary file fails the
    // row as well.
    QCOMPARE(entries(), QStringList({"old.csv", "system.json"}));
    QCOMPARE(readFile(path("old.csv")), QByteArray("old\n"));
}

void tst_SimCommand::outputPaths_data() {
    QTest::addColumn<QStringList>("setup");      // steps of setUp, after system.json and old.csv
    QTest::addColumn<QStringList>("arguments");  // after the system file; "@" stands for the test's folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");  // part of stderr; empty: stderr is empty
    QTest::addColumn<QString>("stdoutStart");
    QTest::addColumn<QStringList>(
        "written");  // files replaced or created; every other file keeps its contents

    // These two name the empty cells of the table: no message or expected output, and no setup
    // steps or written files.
    const QString none;
    const QStringList nothing;
    QTest::newRow("missing folder") << nothing << QStringList{"--csv", "@/none/out.csv"} << 2
                                    << "its folder \"@/none\" does not exist" << none << nothing;
    QTest::newRow("folder") << QStringList{"dir:sub"} << QStringList{"--csv", "@/sub"} << 2
                            << "--csv \"@/sub\": is a folder, not a file" << none << nothing;
    // The expected text stops before the system's reason, since a read-only mount (for root) and a
    // folder without write permission (for others) can give different ones.
    QTest::newRow("read-only folder")
        << QStringList{"readonly:ro"} << QStringList{"--csv", "@/ro/out.csv"} << 2
        << "--csv \"@/ro/out.csv\": its folder \"@/ro\" cannot be written to: " << none << nothing;
    // Opening a FIFO for writing waits until someone reads from it, so the program has to
    // recognise it and refuse instead of hanging.
    QTest::newRow("FIFO") << QStringList{"fifo:pipe"} << QStringList{"--csv", "@/pipe"} << 2
                          << "--csv \"@/pipe\": is a FIFO (named pipe), not a regular file" << none
                          << nothing;
    QTest::newRow("device like /dev/null")
        << QStringList{"device:null"} << QStringList{"--jcamp", "@/null"} << 2
        << "--jcamp \"@/null\": is a device, not a regular file" << none << nothing;
    // The name differs from the input's, but the link leads to it, and writing through it would
    // destroy the system file.
    QTest::newRow("link to the input")
        << QStringList{"link:out.csv>system.json"} << QStringList{"--csv", "@/out.csv"} << 2
        << "--csv \"@/out.csv\": is the spin-system file" << none << nothing;
    QTest::newRow("link to a missing file")
        << QStringList{"link:out.csv>gone.csv"} << QStringList{"--csv", "@/out.csv"} << 2
        << "is a symbolic link to a missing file" << none << nothing;
    // The data must land in old.csv while out.csv stays a link. The test compares the link's
    // target before and after for this.
    QTest::newRow("link to another file: its target is written")
        << QStringList{"link:out.csv>old.csv"} << QStringList{"--csv", "@/out.csv"} << 0 << none << none
        << QStringList{"old.csv"};
    QTest::newRow(".. path to the input")
        << QStringList{"dir:sub"} << QStringList{"--csv", "@/sub/../system.json"} << 2
        << "is the spin-system file" << none << nothing;
    // A hard link has no target to follow and its path says nothing about the input. Only the
    // identity of the file itself gives it away.
    QTest::newRow("hard link to the input")
        << QStringList{"hard:copy.json>system.json"} << QStringList{"--jcamp", "@/copy.json"} << 2
        << "--jcamp \"@/copy.json\": is the spin-system file" << none << nothing;
    QTest::newRow("one output twice through a link")
        << QStringList{"link:out.csv>old.csv"} << QStringList{"--csv", "@/old.csv", "--jcamp", "@/out.csv"}
        << 2 << "--jcamp \"@/out.csv\": is the same file as --csv \"@/old.csv\"" << none << nothing;
    // new.csv doesn't exist yet, so there is no file identity to compare. The two paths have to be
    // resolved to the same folder and name.
    QTest::newRow("one new output twice through ..")
        << QStringList{"dir:sub"} << QStringList{"--csv", "@/new.csv", "--png", "@/sub/../new.csv"} << 2
        << "is the same file as --csv \"@/new.csv\"" << none << nothing;
    // Output to standard output and to a file may be mixed in one run. The CSV begins with its
    // header and the point at 0 ppm.
    QTest::newRow("- for csv") << nothing << QStringList{"--csv", "-", "--jcamp", "@/new.jdx"} << 0 << none
                               << "ppm,intensity\n0,0\n"
                               << QStringList{"new.jdx"};
    // The title is the name of the system file without its extension. old.csv exists and is
    // replaced.
    QTest::newRow("- for jcamp") << nothing << QStringList{"--jcamp", "-", "--csv", "@/old.csv"} << 0 << none
                                 << "##TITLE=system\n"
                                 << QStringList{"old.csv"};
}

void tst_SimCommand::outputPaths() {
    QFETCH(QStringList, setup);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, stdoutStart);
    QFETCH(QStringList, written);
    writeFile(path("system.json"), kQuartet);
    writeFile(path("old.csv"), "old\n");
    // The steps run in order after the two files are written, because links may point to those
    // files.
    for (const QString& step : setup) {
        QString skip;
        setUp(step, skip);
        // The checks inside setUp() end that function only, so a failure there has to stop this
        // one by hand.
        if (QTest::currentTestFailed()) return;
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
    }
    // Taken after the setup and before the run, so whatever differs later was done by the program.
    const QStringList before = entries();
    QMap<QString, QByteArray> contents;
    QMap<QString, QString> links;
    // QDir::Files leaves out FIFOs, so none is opened here, where reading would wait for a writer.
    // Links are remembered by their target and plain files by their bytes.
    for (const QFileInfo& info : QDir(dir_->path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (info.isSymLink())
            links[info.fileName()] = info.symLinkTarget();
        else
            contents[info.fileName()] = readFile(info.filePath());
    }
    arguments.prepend(path("system.json"));
    for (QString& argument : arguments) argument.replace(QLatin1Char('@'), dir_->path());
    message.replace(QLatin1Char('@'), dir_->path());

    const Run result = run(arguments);
    QCOMPARE(result.code, code);
    // An empty message is a claim too: such a run must say nothing at all on standard error.
    if (message.isEmpty())
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    else
        QVERIFY2(result.err.startsWith(QStringLiteral("tessaly-sim: ")) && result.err.contains(message),
                 qPrintable(result.err));
    // Every text starts with the empty one, so a row without stdoutStart leaves standard output
    // unchecked.
    QVERIFY2(result.out.startsWith(stdoutStart), qPrintable(result.out.left(80)));
    // Nothing left behind, no temporary file and no stray output.
    QStringList expected = before;
    // A replaced file such as old.csv is in the list already and must not be added twice. The list
    // is sorted afterwards because new names are appended at its end.
    for (const QString& name : written)
        if (!expected.contains(name)) expected << name;
    expected.sort();
    QCOMPARE(entries(), expected);
    // Whatever the row doesn't list as written must have the same bytes as before, the system file
    // included.
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        if (!written.contains(it.key()))
            QVERIFY2(readFile(path(it.key())) == it.value(), qPrintable(it.key()));
    // A new file has no entry in contents, and value() then returns an empty array, so it only has
    // to be non-empty. A replaced file must also differ from its old contents.
    for (const QString& name : written) {
        const QByteArray now = readFile(path(name));
        QVERIFY2(!now.isEmpty() && now != contents.value(name), qPrintable(name));
    }
    // Moving a finished file over a link would turn the link into a plain file. This catches that,
    // even where the contents are right.
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        QCOMPARE(QFileInfo(path(it.key())).symLinkTarget(), it.value());
}

// Root on a machine that lets it mount: a file system too small for the CSV.
void tst_SimCommand::fullFileSystemChangesNothing() {
    // The 64 KiB can't hold the quartet's CSV: its 65536 points take at least four bytes each, as
    // in "0,0" and a newline, which makes 256 KiB. Mounting needs root, hence the skip.
    if (::geteuid() != 0 || !mountTmpfs(path("full"), "size=64k"))
        QSKIP(
            "no small file system could be mounted here (needs root); the writer's own tests fill one by "
            "seam");
    writeFile(path("system.json"), kQuartet);
    writeFile(path("full/out.csv"), "old\n");
    // The JCAMP-DX file comes first and goes to a folder with room, so it could be written. It
    // must still not appear, because the CSV fails and a run writes either all its files or none.
    const Run result = run({path("system.json"), "--jcamp", path("out.jdx"), "--csv", path("full/out.csv")});
    QCOMPARE(result.code, 1);
    QCOMPARE(result.err,
             QStringLiteral("tessaly-sim: --csv \"%1\": cannot write: No space left on device; no "
                            "file was changed\n")
                 .arg(path("full/out.csv")));
    // Nothing may be left on the small file system either: no partial CSV and no temporary file,
    // and the old contents still stand.
    QCOMPARE(entries(path("full")), QStringList{"out.csv"});
    QCOMPARE(readFile(path("full/out.csv")), QByteArray("old\n"));
    QCOMPARE(entries(), QStringList({"full", "system.json"}));
}

// The two rows fail for different reasons, and each system error has to reach the message.
void tst_SimCommand::failedStandardOutput_data() {
    QTest::addColumn<bool>("closed");  // else full
    QTest::addColumn<QString>("reason");
    QTest::newRow("closed") << true << "Bad file descriptor";
    QTest::newRow("full") << false << "No space left on device";
}

void tst_SimCommand::failedStandardOutput() {
    QFETCH(bool, closed);
    QFETCH(QString, reason);
    writeFile(path("system.json"), kQuartet);
    writeFile(path("old.csv"), "old\n");
    // The line table goes to standard output and the CSV over an existing file. When the first
    // can't be delivered, the second must not be replaced.
    QStringList arguments{path("system.json"), "--lines", "--csv", path("old.csv")};
    // On Linux every write to /dev/full fails with "No space left on device", which stands in for
    // a full disk.
    std::function<void(QProcess&)> prepare = [](QProcess& process) {
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
    };
    if (closed) {
        // The shell starts the program with its standard output closed.
        arguments.prepend(QStringLiteral(TESSALY_SIM_PATH));
        // Prepending builds the command from its end: sh -c 'exec "$0" "$@" >&-' PROGRAM
        // ARGUMENTS. The program's path becomes $0 and the rest "$@", so no argument is split or
        // expanded by the shell. With exec the program replaces the shell, and the exit code is
        // its own.
        arguments.prepend(QStringLiteral("exec \"$0\" \"$@\" >&-"));
        arguments.prepend(QStringLiteral("-c"));
        prepare = [](QProcess& process) { process.setProgram(QStringLiteral("/bin/sh")); };
    }
    const Run result = run(arguments, cLocale(), prepare);
    QCOMPARE(result.code, 1);
    QCOMPARE(
        result.err,
        QStringLiteral("tessaly-sim: standard output: cannot write: %1; no file was changed\n").arg(reason));
    QCOMPARE(entries(), QStringList({"old.csv", "system.json"}));
    QCOMPARE(readFile(path("old.csv")), QByteArray("old\n"));
}

void tst_SimCommand::printsTheLineTableWithoutOutputOptions() {
    writeFile(path("system.json"), kQuartet);
    // With no output option at all, the table goes to standard output and no file is made.
    const Run result = run({path("system.json")});
    QCOMPARE(result.code, 0);
    QVERIFY(result.err.isEmpty());
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);  // two comment lines and four transitions
    QVERIFY(lines[0].startsWith(QStringLiteral("# 4 transitions")));
    QCOMPARE(entries(), QStringList{"system.json"});
}

// The AB quartet as a chemist lists it: a header, then the four lines by
// decreasing shift, each with its group and a one-spin flip.
void tst_SimCommand::printsTheChemistsLineList() {
    writeFile(path("system.json"), kQuartet);
    const Run result = run({path("system.json"), "--line-list"});
    QCOMPARE(result.code, 0);
    QVERIFY(result.err.isEmpty());
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("δ/ppm\tν/Hz\tintensity/%\tgroup\tflip"));
    // Larger than any frequency in the list, so the first line passes the comparison.
    double previous = 1e300;
    for (int row = 1; row < 5; ++row) {
        const QStringList cells = lines[row].split(QLatin1Char('\t'));
        QCOMPARE(cells.size(), 5);
        const double hz = cells[1].toDouble();
        QCOMPARE_LT(hz, previous);
        previous = hz;
        // The list runs from high to low frequency and B has the higher shift, so its two lines
        // come first.
        QCOMPARE(cells[3], row <= 2 ? QStringLiteral("B") : QStringLiteral("A"));
        const QStringList states = cells[4].split(QStringLiteral("→"));
        QCOMPARE(states.size(), 2);
        QCOMPARE(states[0].size(), 2);
        // Each state has one character per spin. Counting the places where the two states differ
        // gives the number of spins that flip, which has to be exactly one for a line of this
        // quartet.
        int flipped = 0;
        for (int spin = 0; spin < 2; ++spin) flipped += states[0][spin] != states[1][spin];
        QCOMPARE(flipped, 1);
    }
}

void tst_SimCommand::writesEveryFileAskedForWithoutADisplay() {
    writeFile(path("system.json"), kQuartet);
    writeFile(path("out.csv"), "old\n");  // replaced
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables Qt can't be told of a display, so the pictures must be drawn without
    // one, as on a server.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));

    // All five files and the line table come from one run. --lines doesn't clash with the files,
    // since it is the only one to use standard output.
    const Run result = run(
        {path("system.json"), "--csv", path("out.csv"), "--jcamp", path("out.jdx"), "--png", path("out.png"),
         "--svg", path("out.svg"), "--pdf", path("out.pdf"), "--size", "300x200", "--lines"},
        env);
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    QVERIFY(result.out.startsWith(QStringLiteral("# 4 transitions")));
    QCOMPARE(entries(), QStringList({"out.csv", "out.jdx", "out.pdf", "out.png", "out.svg", "system.json"}));
    // --size sets the SVG's view box and, below, the PNG's pixels. For the PDF only the start of
    // the file is checked.
    QVERIFY(readFile(path("out.svg")).contains("viewBox=\"0 0 300 200\""));
    QVERIFY(readFile(path("out.csv")).startsWith("ppm,intensity\n0,0\n"));
    QVERIFY(readFile(path("out.jdx")).startsWith("##TITLE=system\n##JCAMP-DX=5.01\n"));
    QCOMPARE(QImage(path("out.png")).size(), QSize(300, 200));
    QVERIFY(readFile(path("out.pdf")).startsWith("%PDF-"));
}

void tst_SimCommand::warnsAboutLinesOutsideTheWindow() {
    // The two protons aren't coupled, so each has two of the four transitions. The one at -1 ppm
    // lies outside the window, hence 2 of 4 lines and half of the intensity.
    writeFile(path("system.json"), R"({"spins": [{"shift": -1}, {"shift": 3}]})");
    const Run result = run({path("system.json"), "--csv", path("out.csv")});
    // Lines outside the window are a warning and no refusal: the run succeeds and the CSV is
    // written.
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err,
             QStringLiteral("tessaly-sim: warning: 2 of 4 transitions (intensity 0.5 of 1) lie outside "
                            "the spectral window from 0 to 12 ppm and are missing from the spectrum\n"));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(entries(), QStringList({"out.csv", "system.json"}));
}

// Twenty protons 0.4 ppm apart in a chain: beyond the exact path, every
// coupling weak at 500 MHz.
void tst_SimCommand::statesTheErrorOfAClusteredMolecule() {
    QByteArray json = R"({"spins": [)";
    QByteArray couplings;
    // The shifts run from 0.5 to 8.1 ppm. Neighbours are 0.4 ppm or 200 Hz apart at 500 MHz,
    // against a coupling of 7 Hz. The couplings start at i = 1, so 20 protons have 19 of them.
    for (int i = 0; i < 20; ++i) {
        json += QStringLiteral(R"(%1{"label": "H%2", "shift": %3})")
                    .arg(i ? ", " : "")
                    .arg(i)
                    .arg(0.5 + 0.4 * i)
                    .toUtf8();
        if (i > 0)
            couplings += QStringLiteral(R"(%1{"between": ["H%2", "H%3"], "J": 7})")
                             .arg(i > 1 ? ", " : "")
                             .arg(i - 1)
                             .arg(i)
                             .toUtf8();
    }
    writeFile(path("system.json"), json + R"(], "couplings": [)" + couplings + "]}");
    const Run result = run({path("system.json"), "--tolerance", "1", "--lines"});
    QCOMPARE(result.code, 0);
    // Every proton ends up in a cluster of its own. The statement has to appear twice, as a
    // comment heading the table and as a note on standard error, so it isn't lost when the table
    // is sent elsewhere.
    const QString stated = QStringLiteral(
        "20 weakly coupled clusters; largest estimated line shift of a coupling taken to first order ");
    QVERIFY2(result.out.startsWith(QStringLiteral("# ") + stated), qPrintable(result.out.left(200)));
    QVERIFY2(result.err.startsWith(QStringLiteral("tessaly-sim: ") + stated), qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("Hz (tolerance 1 Hz)\n")));

    // The same system with --exact is refused, since the approximation is what made the first run
    // possible.
    const Run exact = run({path("system.json"), "--exact"});
    QCOMPARE(exact.code, 2);
    QVERIFY2(exact.err.contains(QStringLiteral("can be simulated; it cannot be simulated exactly")),
             qPrintable(exact.err));
}

// The CSV rows of `text` as numbers, the header left out.
static QList<QList<double>> csvRows(const QByteArray& text) {
    QList<QList<double>> rows;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        QList<double> row;
        for (const QByteArray& field : lines[i].split(',')) row << field.toDouble();
        rows << row;
    }
    return rows;
}

// A measurement of the very system simulated: scale 1, residual nothing but
// the JCAMP-DX file's rounding, every column on the measured abscissa.
void tst_SimCommand::measuredSpectrumUnderTheSimulation() {
    writeFile(path("system.json"), kQuartet);
    // The simulation's own export serves as the measurement, so any residual comes from the way
    // through the file and not from a difference of the spectra.
    QCOMPARE(run({path("system.json"), "--jcamp", path("measured.jdx")}).code, 0);
    const Run result =
        run({path("system.json"), "--measured", path("measured.jdx"), "--csv", path("out.csv")});
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err, QString());
    const QByteArray csv = readFile(path("out.csv"));
    QVERIFY(csv.startsWith("ppm,intensity,measured,residual\n"));
    const QList<QList<double>> rows = csvRows(csv);
    // One row for each of the quartet's 65536 points.
    QCOMPARE(rows.size(), 65536);
    double tallest = 0.0, worst = 0.0;
    for (const QList<double>& row : rows) {
        QCOMPARE(row.size(), 4);
        tallest = std::max(tallest, row[2]);
        worst = std::max(worst, std::fabs(row[3]));
        // The residual is measured minus simulated, so adding it to the intensity must give the
        // measured value back. The bound grows with the tallest value met so far, and the current
        // row is counted before it is used.
        QCOMPARE_LE(std::fabs(row[1] + row[3] - row[2]), 1e-12 * tallest);
    }
    // Set against the tallest measured value, because the rounding in the file scales with the
    // spectrum.
    QVERIFY2(worst <= 1e-8 * tallest, qPrintable(QString::number(worst / tallest)));

    // The measured spectrum itself is never an output.
    const Run over =
        run({path("system.json"), "--measured", path("measured.jdx"), "--csv", path("measured.jdx")});
    QCOMPARE(over.code, 2);
    QVERIFY2(over.err.contains("is the measured spectrum, which it would overwrite"), qPrintable(over.err));
}

void tst_SimCommand::convertWritesWhatWasRead() {
    writeFile(path("system.json"), kQuartet);
    // One run writes both files, so the CSV and the JCAMP-DX file describe the same spectrum and
    // can be compared point by point.
    QCOMPARE(
        run({path("system.json"), "--jcamp", path("m.jdx"), "--csv", path("sim.csv"), "--units", "hz"}).code,
        0);
    // Converting takes the spectrum alone, with no system file. The units are hz on both sides, so
    // that the first columns can be compared directly.
    const Run result = run({"convert", path("m.jdx"), "--csv", path("read.csv"), "--units", "hz"});
    QCOMPARE(result.code, 0);
    const QList<QList<double>> simulated = csvRows(readFile(path("sim.csv")));
    const QList<QList<double>> read = csvRows(readFile(path("read.csv")));
    QCOMPARE(read.size(), simulated.size());
    double tallest = 0.0;
    for (const QList<double>& row : simulated) tallest = std::max(tallest, row[1]);
    for (qsizetype k = 0; k < read.size(); ++k) {
        // The abscissa has to agree within QCOMPARE's narrow tolerance for doubles, while the
        // intensities may differ by the file's rounding, 1e-8 of the tallest.
        QCOMPARE(read[k][0], simulated[k][0]);
        QCOMPARE_LE(std::fabs(read[k][1] - simulated[k][1]), 1e-8 * tallest);
    }
}

// A measured line at 3 ppm under a simulated one at 9 ppm: the grey pixels
// stand where 3 ppm is drawn, and nowhere near 9 ppm.
void tst_SimCommand::overlayPictureShowsTheMeasuredPeak() {
    writeFile(path("measured.json"), R"({"pointsK": 4, "lineWidth": 20, "spins": [{"shift": 3}]})");
    QCOMPARE(run({path("measured.json"), "--jcamp", path("m.jdx")}).code, 0);
    writeFile(path("system.json"), R"({"pointsK": 4, "lineWidth": 20, "spins": [{"shift": 9}]})");
    const Run result =
        run({path("system.json"), "--measured", path("m.jdx"), "--png", path("o.png"), "--size", "600x300"});
    QCOMPARE(result.code, 0);
    const QImage image(path("o.png"));
    // Starts below the last row. As the scan runs from the top and takes only a smaller y, it
    // keeps the leftmost grey pixel of the highest row that has one. Only the pure colour counts,
    // not pixels blended at the edges.
    int greyTop = image.height();
    int greyColumn = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(150, 150, 150) && y < greyTop) {
                greyTop = y;
                greyColumn = x;
            }
    // 0 to 12 ppm right to left over 600 pixels: 3 ppm at x = 450, 9 ppm at 150.
    QVERIFY2(std::abs(greyColumn - 450) <= 3, qPrintable(QString::number(greyColumn)));
    // The measured peak must rise into the upper half; a flat grey baseline in the right column
    // would not do.
    QCOMPARE_LT(greyTop, image.height() / 2);
}

// A spectrum made by our own simulation of an ethyl group (CH3 next to CH2,
// strongly coupled at 60 MHz), fitted from a start 0.01 ppm and 1 Hz off:
// the fitted file holds the truth, with its labels and groups.
void tst_SimCommand::fitFindsTheSystemThatMadeTheSpectrum() {
    // At 60 MHz the two shifts are 0.17 ppm or 10.2 Hz apart, close to the coupling of 7.1 Hz,
    // which is what makes the system strongly coupled.
    writeFile(path("truth.json"), R"({"frequency": 60, "lineWidth": 0.8, "pointsK": 8, "widthPpm": 4,
        "spins": [{"label": "CH3", "shift": 1.21, "count": 3}, {"label": "CH2", "shift": 1.38, "count": 2}],
        "couplings": [{"between": ["CH3", "CH2"], "J": 7.1}]})");
    QCOMPARE(run({path("truth.json"), "--jcamp", path("measured.jdx")}).code, 0);
    // Both shifts, the coupling and the line width are off, so the fit has to move them together.
    // The shifts are displaced towards each other.
    writeFile(path("start.json"), R"({"frequency": 60, "lineWidth": 1.0, "pointsK": 8, "widthPpm": 4,
        "spins": [{"label": "CH3", "shift": 1.22, "count": 3}, {"label": "CH2", "shift": 1.37, "count": 2}],
        "couplings": [{"between": ["CH3", "CH2"], "J": 6.1}]})");
    const Run result =
        run({"fit", path("start.json"), "--measured", path("measured.jdx"), "--region", "1.0:1.6", "--out",
             path("fitted.json"), "--png", path("fit.png"), "--size", "400x200"});
    QCOMPARE(result.code, 0);
    QVERIFY2(result.out.contains("converged"), qPrintable(result.out));
    // The result is read with the library's own loader, so the fitted file also has to be a valid
    // system file.
    const tessaly::SpinSystem fitted =
        tessaly::load_spin_system(QFile::encodeName(path("fitted.json")).toStdString());
    QCOMPARE(fitted.groups.size(), size_t(2));
    QCOMPARE(fitted.groups[0].label, std::string("CH3"));
    QCOMPARE(fitted.groups[0].count, 3);
    // The measurement was stamped onto its points; the fit takes line shapes there.
    QCOMPARE_LT(std::fabs(fitted.groups[0].shift - 1.21), 2e-4);
    // The start was 0.01 ppm off, so this asks the fit to remove all but a fiftieth of the error.
    // The coupling, 1 Hz off at the start, has to come within 0.05 Hz.
    QCOMPARE_LT(std::fabs(fitted.groups[1].shift - 1.38), 2e-4);
    QVERIFY2(std::fabs(fitted.couplings[0].j - 7.1) < 0.05,
             qPrintable(QString::number(fitted.couplings[0].j)));
    QCOMPARE(QImage(path("fit.png")).size(), QSize(400, 200));
}

// The ethyl group again, its CH2 lines 2 Hz wide and its CH3 lines 0.6 Hz,
// simulated by tessaly-sim itself from the spins' own widths: with
// --widths each the fitted file gives each group its width back, and the
// picture of the range asked shades the region.
void tst_SimCommand::fitGivesEachGroupItsOwnWidth() {
    // Only CH2 has a width of its own. CH3 takes the 0.6 Hz given for the whole system.
    writeFile(path("truth.json"), R"({"frequency": 60, "lineWidth": 0.6, "pointsK": 8, "widthPpm": 4,
        "spins": [{"label": "CH3", "shift": 1.21, "count": 3},
                  {"label": "CH2", "shift": 1.38, "count": 2, "lineWidth": 2.0}],
        "couplings": [{"between": ["CH3", "CH2"], "J": 7.1}]})");
    QCOMPARE(run({path("truth.json"), "--jcamp", path("measured.jdx")}).code, 0);
    // The start has one common width of 1 Hz and none for the groups, so both of the widths found
    // below come from the fit.
    writeFile(path("start.json"), R"({"frequency": 60, "lineWidth": 1.0, "pointsK": 8, "widthPpm": 4,
        "spins": [{"label": "CH3", "shift": 1.22, "count": 3}, {"label": "CH2", "shift": 1.37, "count": 2}],
        "couplings": [{"between": ["CH3", "CH2"], "J": 6.1}]})");
    const Run result = run({"fit", path("start.json"), "--measured", path("measured.jdx"), "--region",
                            "1.0:1.6", "--widths", "each", "--out", path("fitted.json"), "--png",
                            path("fit.png"), "--size", "400x200", "--range", "0.8:1.8"});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    // With separate widths the table names its parameters after the group, both for the width and
    // for the Gaussian share.
    QVERIFY2(result.out.contains("width:CH2") && result.out.contains("gauss:CH3"), qPrintable(result.out));
    const tessaly::SpinSystem fitted =
        tessaly::load_spin_system(QFile::encodeName(path("fitted.json")).toStdString());
    // The widths are optional in the file, so their presence is checked before they are read
    // below.
    QVERIFY(fitted.groups[0].lineWidth && fitted.groups[1].lineWidth);
    // The measurement was stamped onto its points, 0.03 Hz apart.
    QVERIFY2(std::fabs(*fitted.groups[0].lineWidth - 0.6) < 0.03,
             qPrintable(QString::number(*fitted.groups[0].lineWidth)));
    QVERIFY2(std::fabs(*fitted.groups[1].lineWidth - 2.0) < 0.05,
             qPrintable(QString::number(*fitted.groups[1].lineWidth)));
    // 0.8 to 1.8 ppm right to left over 400 pixels: the region 1.0 to 1.6 ppm
    // is shaded from x = 80 to 320, nothing outside it.
    const QImage image(path("fit.png"));
    // The exact colour of the shading. It is looked for in row 5, close to the upper edge.
    const QColor shade(235, 240, 250);
    // Column 200 stands for 1.3 ppm, inside the region. Columns 40 and 360 stand for 1.7 and 0.9
    // ppm, one on each side of it.
    QCOMPARE(image.pixelColor(200, 5), shade);
    QCOMPARE_NE(image.pixelColor(40, 5), shade);
    QCOMPARE_NE(image.pixelColor(360, 5), shade);
}

// Ctrl-C ends a fit at its next iteration: the best point so far is
// written, with a warning, and the exit status says it did not converge.
void tst_SimCommand::fitStopsAtCtrlCWithTheBestPoint() {
    // Ten protons started off their measured spectrum: a fit of seconds.
    const QString example = QStringLiteral(TESSALY_EXAMPLES "/isoleucine.json");
    // The measurement is simulated from the unchanged example, and only the start is moved away
    // from it.
    QCOMPARE(run({example, "--jcamp", path("measured.jdx")}).code, 0);
    QByteArray start = readFile(example);
    // The shifts are moved by 0.015 ppm through a plain text replacement. It depends on the
    // example's exact spelling: if that changes, nothing is replaced and the fit starts at the
    // answer.
    start.replace("\"shift\": 0.93", "\"shift\": 0.945").replace("\"shift\": 1.97", "\"shift\": 1.955");
    writeFile(path("start.json"), start);
    // Started by hand, because the signal has to be sent while the program is running and
    // runProgram() returns the result of a run.
    QProcess process;
    process.setProcessEnvironment(cLocale());
    process.start(QStringLiteral(TESSALY_SIM_PATH),
                  {"fit", path("start.json"), "--measured", path("measured.jdx"), "--region", "0.8:2.1",
                   "--region", "3.55:3.77", "--out", path("fitted.json")});
    QVERIFY(process.waitForStarted());
    // The program says when the fit is under way (its handler is set by then).
    process.setReadChannel(QProcess::StandardError);
    // Collects standard error until the announcement arrives, the program ends or two minutes pass
    // without output. A signal sent earlier could end the program before its handler is in place.
    QByteArray said;
    while (!said.contains("fitting;") && process.waitForReadyRead(120000))
        said += process.readAllStandardError();
    QVERIFY2(said.contains("fitting;"), said.constData());
    // If the fit were already over, the signal would test nothing.
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(120000));
    // A program killed by SIGINT would count as crashed. A normal exit shows that it handled the
    // signal and finished by itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // What the loop has read is gone from the process, so the whole text is the two parts
    // together.
    const QString err = QString::fromUtf8(said + process.readAllStandardError());
    // The file is written and the exit code is still 1, so a script can tell a stopped fit from a
    // converged one.
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(err.contains("did not converge (cancelled); the best point found was written"), qPrintable(err));
    const tessaly::SpinSystem fitted =
        tessaly::load_spin_system(QFile::encodeName(path("fitted.json")).toStdString());
    // Even a stopped fit has to leave a complete system, with all six groups of the example.
    QCOMPARE(fitted.groups.size(), size_t(6));
}

// Twenty protons (2^20 states, beyond the block path) simulated by our own
// clusters and fitted from a shift 0.01 ppm off.
void tst_SimCommand::fitTakesAMoleculeBeyondTheBlockPath() {
    // Nine groups: seven of 2 protons and two methyls, 20 protons in all. The acetyl group has no
    // coupling.
    const QByteArray spins =
        R"("spins": [{"label": "CH3", "shift": 0.88, "count": 3}, {"label": "C2", "shift": 1.32, "count": 2},
        {"label": "C3", "shift": 1.76, "count": 2}, {"label": "C4", "shift": 2.25, "count": 2},
        {"label": "C5", "shift": 2.75, "count": 2}, {"label": "C6", "shift": 3.15, "count": 2},
        {"label": "C7", "shift": 3.55, "count": 2}, {"label": "C8", "shift": 3.98, "count": 2},
        {"label": "Ac", "shift": 2.01, "count": 3}],
        "couplings": [{"between": ["CH3", "C2"], "J": 7.3}, {"between": ["C2", "C3"], "J": 7.1},
        {"between": ["C3", "C4"], "J": 7.4}, {"between": ["C4", "C5"], "J": 6.9},
        {"between": ["C5", "C6"], "J": 7.0}, {"between": ["C6", "C7"], "J": 6.8},
        {"between": ["C7", "C8"], "J": 6.6}]})";
    // The settings open the JSON object and the spins close it, so the two pieces have to be
    // joined in this order. Both files are built from them and can differ only in the shift
    // changed below.
    const QByteArray settings = R"({"frequency": 500, "lineWidth": 1.0, "pointsK": 16, "widthPpm": 4.2, )";
    writeFile(path("truth.json"), settings + spins);
    QCOMPARE(run({path("truth.json"), "--jcamp", path("measured.jdx")}).code, 0);
    // replace() changes the array it is called on, so it works on a copy. "2.75" occurs once in
    // the text, as the shift of C5.
    writeFile(path("start.json"), settings + QByteArray(spins).replace("2.75", "2.76"));
    // Only C5 is varied and the region holds just its lines, which keeps a fit of a system this
    // large short.
    const Run result = run({"fit", path("start.json"), "--measured", path("measured.jdx"), "--region",
                            "2.6:2.9", "--vary", "C5", "--out", path("fitted.json")});
    QCOMPARE(result.code, 0);
    const tessaly::SpinSystem fitted =
        tessaly::load_spin_system(QFile::encodeName(path("fitted.json")).toStdString());
    // C5 is the fifth group of the list, hence index 4.
    QVERIFY2(std::fabs(fitted.groups[4].shift - 2.75) < 2e-4,
             qPrintable(QString::number(fitted.groups[4].shift)));
}

// Two protons 10 Hz apart swapping near coalescence (π·Δν/√2 = 22.2 s⁻¹),
// simulated by the program, fitted from twice the rate, shifts 0.005 ppm off
// and a wider line: the fitted file keeps the exchange with the true rate,
// reads back as written, and the table gives the rate with its error.
void tst_SimCommand::fitFindsTheRateOfAnExchangingPair() {
    // The markers are the line width, the two shifts and the rate, in the order of the arg() calls
    // below. Both files come from this one template, so they differ in those four numbers only.
    const char* pair = R"({"frequency": 100, "lineWidth": %1, "pointsK": 16, "widthPpm": 4,
        "spins": [{"label": "A", "shift": %2}, {"label": "B", "shift": %3}],
        "exchange": [{"label": "flip", "swap": [["A", "B"]], "rate": %4}]})";
    writeFile(path("truth.json"), QString::fromLatin1(pair).arg(1.0).arg(2.0).arg(2.1).arg(22.2).toUtf8());
    QCOMPARE(run({path("truth.json"), "--jcamp", path("measured.jdx")}).code, 0);
    // The start has twice the rate, a width of 1.4 Hz instead of 1, and shifts 0.09 ppm apart
    // instead of 0.1.
    writeFile(path("start.json"),
              QString::fromLatin1(pair).arg(1.4).arg(2.005).arg(2.095).arg(44.4).toUtf8());
    // A rate is named by "rate:" and the label of its process. The region from 1.8 to 2.3 ppm
    // holds both protons and the merged line between them.
    const Run result = run({"fit", path("start.json"), "--measured", path("measured.jdx"), "--region",
                            "1.8:2.3", "--vary", "A,B,rate:flip", "--out", path("fitted.json")});
    QCOMPARE(result.code, 0);
    QVERIFY2(result.out.contains(" rate:flip ") && result.out.contains("converged"), qPrintable(result.out));
    QFile file(path("fitted.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    const tessaly::ExchangeSystem fitted = tessaly::parse_exchange_system(text);
    // Writing the parsed system out again must give the same text, so nothing the fit stores is
    // lost or altered by a round trip.
    QCOMPARE(tessaly::exchange_system_json(fitted), text);
    QCOMPARE(fitted.processes.size(), size_t(1));
    // Noise-free: the fit ends where the spectrum was made.
    QVERIFY2(std::abs(fitted.processes[0].rate - 22.2) < 1e-3,
             qPrintable(QString::number(fitted.processes[0].rate)));
    // Group 1 is B, made at 2.1 ppm and started at 2.095.
    QCOMPARE_LT(std::abs(fitted.species[0].system.groups[1].shift - 2.1), 1e-6);
    // Both are optional values. They have to be there, since they carry the record of the fit and
    // the error of the rate into the file.
    QVERIFY(fitted.species[0].system.fit.has_value());
    QVERIFY(fitted.processes[0].rateError.has_value());
}

// Rates and populations whose labels name nothing are refused, all of them
// named, and nothing is written.
void tst_SimCommand::fitRefusesUnknownExchangeLabels() {
    writeFile(path("system.json"), R"({"frequency": 100, "lineWidth": 1, "pointsK": 16, "widthPpm": 4,
        "spins": [{"label": "A", "shift": 2.0}, {"label": "B", "shift": 2.1}],
        "exchange": [{"label": "flip", "swap": [["A", "B"]], "rate": 20}]})");
    QCOMPARE(run({path("system.json"), "--jcamp", path("measured.jdx")}).code, 0);
    // "rate:flip" exists, while the two unknown names are split between --vary and --fix. One
    // message has to list both, so the user can correct everything at once.
    const Run result = run({"fit", path("system.json"), "--measured", path("measured.jdx"), "--vary",
                            "rate:flip,rate:spin", "--fix", "rate:turn", "--out", path("fitted.json")});
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.contains("\"rate:spin\", \"rate:turn\""), qPrintable(result.err));
    QCOMPARE(entries(), QStringList({"measured.jdx", "system.json"}));
}

void tst_SimCommand::fitRefusesBadInput_data() {
    QTest::addColumn<QStringList>("arguments");  // "@" stands for the test's folder
    QTest::addColumn<QString>("message");
    const QString sys = QStringLiteral("@/system.json"), measured = QStringLiteral("@/measured.jdx");
    QTest::newRow("no output") << QStringList{"fit", sys, "--measured", measured}
                               << "fit needs --out FITTED.json";
    QTest::newRow("no measurement") << QStringList{"fit", sys, "--out", "@/f.json"}
                                    << "fit needs --measured FILE";
    // The spectrum ends at 12 ppm, so a region from 20 to 30 holds no point of it.
    QTest::newRow("region outside") << QStringList{"fit",   sys,        "--measured", measured,
                                                   "--out", "@/f.json", "--region",   "20:30"}
                                    << "region";
    QTest::newRow("unknown name") << QStringList{"fit",   sys,        "--measured", measured,
                                                 "--out", "@/f.json", "--vary",     "Q"}
                                  << "unknown parameter \"Q\"";
    // The known "A" comes first, so the whole list has to be checked. The message says which part
    // of "width:Q" doesn't exist.
    QTest::newRow("own width of an unknown label")
        << QStringList{"fit", sys, "--measured", measured, "--out", "@/f.json", "--vary", "A,width:Q"}
        << "unknown parameter \"width:Q\": no group is labelled \"Q\"";
    QTest::newRow("own share of an unknown label")
        << QStringList{"fit", sys, "--measured", measured, "--out", "@/f.json", "--vary", "gauss:Q"}
        << "unknown parameter \"gauss:Q\"";
    QTest::newRow("widths neither one nor each")
        << QStringList{"fit", sys, "--measured", measured, "--out", "@/f.json", "--widths", "all"}
        << "--widths: \"all\" is not one or each";
    QTest::newRow("range without a picture")
        << QStringList{"fit", sys, "--measured", measured, "--out", "@/f.json", "--range", "1:2"}
        << "--range sets the picture's range; it needs --png FILE";
    // --png is given here so that the refusal is about the form of the range and not, as in the
    // row above, about a picture that wasn't asked for.
    QTest::newRow("range not FROM:TO")
        << QStringList{"fit", sys, "--measured", measured, "--out", "@/f.json", "--png", "@/f.png", "--range", "1-2"}
        << "--range: \"1-2\" is not FROM:TO";
    QTest::newRow("output over the input")
        << QStringList{"fit", sys, "--measured", measured, "--out", sys} << "is the spin-system file";
}

void tst_SimCommand::fitRefusesBadInput() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    writeFile(path("system.json"), kQuartet);
    // A real measurement is made for every row, so the refusals can't be due to a missing file.
    QCOMPARE(run({path("system.json"), "--jcamp", path("measured.jdx")}).code, 0);
    for (QString& argument : arguments) argument.replace(QLatin1Char('@'), dir_->path());
    const Run result = run(arguments);
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // Neither the fitted file nor a picture may exist after a refusal, only the two files made by
    // this test.
    QCOMPARE(entries(), QStringList({"measured.jdx", "system.json"}));
}

void tst_SimCommand::examplesRunWithTheirGroups_data() {
    // The second column counts protons only: trifluoroethanol has 3, from its CH2 and OH, and no
    // fluorine label appears among its groups.
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("protons");
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("isoleucine") << "isoleucine.json" << 10.0
                                << QStringList{"dCH3", "gCH3", "gCH2a", "gCH2b", "bCH", "aCH"};
    QTest::newRow("propyl groups") << "propyl-groups.json" << 7.0 << QStringList{"CH3", "CH2", "CH2Br"};
    QTest::newRow("4-fluorotoluene") << "4-fluorotoluene.json" << 7.0
                                     << QStringList{"CH3", "H2", "H6", "H3", "H5"};
    QTest::newRow("trifluoroethanol") << "trifluoroethanol.json" << 3.0 << QStringList{"CH2", "OH"};
    QTest::newRow("seven spins, the window's path")
        << "seven-spins.json" << 7.0 << QStringList{"a1", "a2", "a3", "b1", "b2", "c1", "c2"};
}

// Every example runs; its lines add up to half its protons (the window's
// normalisation) and each is named after the nearest observed group.
void tst_SimCommand::examplesRunWithTheirGroups() {
    QFETCH(QString, file);
    QFETCH(double, protons);
    QFETCH(QStringList, groups);
    const Run result = run({QStringLiteral(TESSALY_EXAMPLES "/") + file, "--lines"});
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err, QString());
    double sum = 0.0;
    QSet<QString> named;
    for (const QString& line : result.out.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('#')) continue;
        // simplified() turns each run of blanks into one, so the aligned columns split cleanly
        // into six fields. The third holds the intensity and the last the group.
        const QStringList fields = line.simplified().split(' ');
        QCOMPARE(fields.size(), 6);
        sum += fields[2].toDouble();
        named << fields[5];
    }
    // Lines at or below the amplitude cut are missing from the sum.
    QVERIFY2(std::fabs(sum - protons / 2.0) < 1e-3, qPrintable(QString::number(sum)));
    // Each label printed has to be in the list; the reverse isn't asked, so a listed group may go
    // without a line.
    for (const QString& group : named) QVERIFY2(groups.contains(group), qPrintable(group));
}

void tst_SimCommand::helpAndVersion() {
    const Run version = run({"--version"});
    QCOMPARE(version.code, 0);
    // The version is a string literal set when the test is built, joined to the text around it by
    // the compiler.
    QCOMPARE(version.out, QStringLiteral("tessaly-sim " TESSALY_VERSION "\n"));

    const Run help = run({"--help"});
    QCOMPARE(help.code, 0);
    // The options are looked for together with their value names, so a renamed placeholder in the
    // help fails here too.
    for (const char* option :
         {"--csv <FILE>", "--jcamp <FILE>", "--png <FILE>", "--pdf <FILE>", "--lines", "--line-list",
          "--units <UNITS>", "--size <WxH>", "--range <FROM:TO>", "Exit status"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);
}

// The example under exchange goes the exchange path: a spectrum is written,
// and the line table names both methyls, whose lines the rotation broadens.
void tst_SimCommand::dimethylformamideExampleSimulatesItsExchange() {
    const QString file = QStringLiteral(TESSALY_EXAMPLES "/dimethylformamide.json");
    const Run written = run({file, "--csv", path("dmf.csv")});
    QCOMPARE(written.code, 0);
    QCOMPARE(written.err, QString());
    // A rough check that a real spectrum was written and not just a header.
    QCOMPARE_GT(readFile(path("dmf.csv")).count('\n'), 1000);
    const Run lines = run({file, "--lines"});
    QCOMPARE(lines.code, 0);
    // A set, since a methyl may be named on many lines. Comment lines are left out, so that a name
    // mentioned there doesn't count.
    QSet<QString> named;
    for (const QString& line : lines.out.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith('#'))
            for (const QString& methyl : {QStringLiteral("Me1"), QStringLiteral("Me2")})
                if (line.contains(methyl)) named << methyl;
    QCOMPARE(named, (QSet<QString>{"Me1", "Me2"}));
}

// No GUI application is needed here, since QImage can load and read the pictures without one.
QTEST_GUILESS_MAIN(tst_SimCommand)
#include "tst_simcommand.moc"
