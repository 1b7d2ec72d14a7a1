/*
 * Gathers spin systems from several files into one Mixture and writes it as JSON. read_job goes
 * through the files in order, and read_file tells the GISSMO format from spin-system files by the
 * text itself and returns the molecules, which are appended in that order. The finished mixture is
 * checked as a whole before the output is resolved, and run_import_command writes only after all
 * of this has succeeded.
 */
#include "sim/importcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <vector>

#include "sim/failurekind.h"
#include "sim/inputerror.h"
#include "sim/optionreader.h"
#include "sim/outputfiles.h"
#include "sim/outputpaths.h"
#include "sim/usertext.h"
#include "simulation/gissmofile.h"
#include "simulation/mixture.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Reads spin systems in the GISSMO format (\"chemical shift\" and \"J-coupling\" by atom ID)\n"
        "or spin-system files and writes them as one file of molecules. Magnetically equivalent\n"
        "protons (same shift, same coupling to every other proton, within the tolerances) become\n"
        "one group with a count; couplings inside a group are dropped with a note.\n"
        "Exit status: 0 done, 1 writing failed, 2 bad input (nothing was written)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("import"), QStringLiteral("The import command."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Spin systems to read."), QStringLiteral("FILE..."));
    parser.addOptions({
        {QStringLiteral("label"), QStringLiteral("The molecule label of each file in turn (default: its base name)."),
         QStringLiteral("NAME")},
        {QStringLiteral("out"), QStringLiteral("Write the file here (default: standard output)."),
         QStringLiteral("FILE")},
        {QStringLiteral("shift-tolerance"), QStringLiteral("Largest shift difference of equivalent protons."),
         QStringLiteral("PPM"), QStringLiteral("0.001")},
        {QStringLiteral("coupling-tolerance"),
         QStringLiteral("Largest difference of their couplings to any other proton."), QStringLiteral("HZ"),
         QStringLiteral("0.1")},
    });
}

double read_tolerance(const QCommandLineParser& parser, const char* name) {
    const QString text = parser.value(QString::fromLatin1(name));
    bool ok = false;
    const double v = text.toDouble(&ok);
    // The test is written as !(v >= 0.0) so that NaN fails it too, since comparisons with NaN are
    // false; isfinite then refuses infinity. Zero is allowed.
    if (!ok || !(v >= 0.0) || !std::isfinite(v))
        throw InputError(QStringLiteral("--%1: %2 is not a number of at least 0")
                             .arg(QString::fromLatin1(name), quote_user_text(text)));
    return v;
}

// The molecules of one file, the first labelled `label`.
std::vector<Molecule> read_file(const QString& path, const QString& label, const EquivalenceTolerance& tolerance,
                                Mixture& mixture, QTextStream& err) {
    const std::string file = QFile::encodeName(path).toStdString();
    try {
        const std::string text = spin_system_file_text(file);
        if (is_gissmo_text(text)) {
            // Only this branch uses the tolerances, because merging equivalent protons applies to
            // GISSMO input. Its notes are printed at once, each with the path it belongs to.
            ImportedMolecule imported = parse_gissmo(text, label.toStdString(), tolerance);
            for (const std::string& note : imported.notes)
                err << QCoreApplication::applicationName() << ": " << quote_user_text(path) << ": note: "
                    << QString::fromStdString(note) << '\n';
            return {imported.molecule};
        }
        Mixture read = parse_mixture(text);
        // A plain file takes the label from the command line or the file name; a file of molecules
        // keeps the labels it holds.
        if (read.plain) read.molecules[0].label = label.toStdString();
        // Each spin-system file replaces the settings, so those of the last one read stand for the
        // whole output. GISSMO files leave them as they are.
        mixture.settings = read.settings;
        return read.molecules;
    } catch (const SpinSystemFileError& e) {
        // Reading names the path already; parsing does not.
        const std::string what = e.what();
        // rfind with position 0 can match only at the start, so this asks whether the message
        // already begins with the path. For a.json, \"a.json: cannot open\" stays as it is, while
        // \"bad shift\" becomes \"a.json: bad shift\".
        throw InputError(what.rfind(file, 0) == 0 ? QString::fromStdString(what)
                                                  : path + QStringLiteral(": ") + QString::fromStdString(what));
    }
}

struct ImportJob {
    Mixture mixture;
    std::vector<OutputTarget> targets;
};

ImportJob read_job(const QCommandLineParser& parser, QTextStream& err) {
    // mid(1) drops the command word \"import\", leaving the files alone.
    const QStringList files = parser.positionalArguments().mid(1);
    if (files.isEmpty()) throw InputError(QStringLiteral("import takes at least one file: import FILE..."));
    refuse_repeated(parser, {"out", "shift-tolerance", "coupling-tolerance"});
    const QStringList labels = parser.values(QStringLiteral("label"));
    // Fewer labels than files is fine, as the remaining files fall back to their names; more
    // labels than files would leave some without a file.
    if (labels.size() > files.size())
        throw InputError(QStringLiteral("--label: %1 labels for %2 files").arg(labels.size()).arg(files.size()));
    const EquivalenceTolerance tolerance{read_tolerance(parser, "shift-tolerance"),
                                         read_tolerance(parser, "coupling-tolerance")};
    ImportJob job;
    std::vector<InputFile> inputs;
    for (int k = 0; k < files.size(); ++k) {
        // Labels go by position. With files a.json and b.v2.json and one --label X, the first gets
        // X and the second \"b.v2\", because completeBaseName cuts only the last suffix.
        const QString label = k < labels.size() ? labels[k] : QFileInfo(files[k]).completeBaseName();
        for (Molecule& m : read_file(files[k], label, tolerance, job.mixture, err))
            job.mixture.molecules.push_back(std::move(m));
        inputs.push_back({files[k], QStringLiteral("spin-system file")});
    }
    try {
        // Runs after the loop because the molecules come from different files and can be checked
        // together only once all are in. The error concerns the mixture, so no path is put before
        // it.
        check_mixture(job.mixture);
    } catch (const SpinSystemFileError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
    // Without --out the target is \"-\", standard output. The input files are passed to
    // resolve_outputs along with it, which is why the loop collects them.
    const QString out = parser.isSet(QStringLiteral("out")) ? output_path(parser, QStringLiteral("out")) : "-";
    job.targets = resolve_outputs({{QStringLiteral("out"), out}}, inputs);
    return job;
}

}  // namespace

bool is_import_command(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == QLatin1String("import");
}

int run_import_command(const QStringList& arguments, QTextStream& err) {
    const auto complain = [&err]() -> QTextStream& { return err << QCoreApplication::applicationName() << ": "; };
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments)) {
        complain() << parser.errorText() << QStringLiteral(" (see import --help)\n");
        return kExitBadInput;
    }
    ImportJob job;
    try {
        // Help is answered before read_job, so it works without naming any file. It sits inside
        // the try because writing to standard output can throw WriteError.
        if (parser.isSet(QStringLiteral("help"))) {
            write_all(STDOUT_FILENO, parser.helpText().toUtf8(), QStringLiteral("standard output"));
            return kExitDone;
        }
        job = read_job(parser, err);
    } catch (const InputError& e) {
        complain() << e.text() << '\n';
        return kExitBadInput;
    } catch (const WriteError& e) {
        complain() << e.text() << '\n';
        return kExitFailed;
    }
    try {
        // The JSON is built in memory before write_outputs is called. By now the input has been
        // accepted, so whatever is thrown here gives kExitFailed and current_failure supplies only
        // the text.
        write_outputs({{job.targets[0], QByteArray::fromStdString(mixture_json(job.mixture))}});
    } catch (...) {  // WriteError, memory
        complain() << current_failure().text << '\n';
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace tessaly
