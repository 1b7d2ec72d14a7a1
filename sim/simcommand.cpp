#include "sim/simcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <vector>

#include "quorvex/base/exceptions.h"
#include "sim/exporters.h"
#include "sim/inputerror.h"
#include "sim/outputfiles.h"
#include "sim/plotexport.h"
#include "sim/simoptions.h"
#include "sim/simulationrun.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

QTextStream& complain(QTextStream& err) {
    return err << QCoreApplication::applicationName() << ": ";
}

// Transitions outside the window are missing from every output; say so.
void report_loss(QTextStream& err, const SimulationRun& run, const SpinSystem& system) {
    const WindowLoss loss = lines_outside_window(run);
    if (loss.lost == 0) return;
    complain(err) << QStringLiteral(
                         "warning: %1 of %2 transitions (intensity %3 of %4) lie outside the "
                         "spectral window from 0 to %5 ppm and are missing from the spectrum\n")
                         .arg(loss.lost)
                         .arg(loss.total)
                         .arg(loss.lostIntensity, 0, 'g', 6)
                         .arg(loss.totalIntensity, 0, 'g', 6)
                         .arg(system.settings.widthPpm, 0, 'g', 6);
}

QStringList labels_of(const SpinSystem& system) {
    QStringList labels;
    for (const SpinGroup& group : system.groups) labels << QString::fromStdString(group.label);
    return labels;
}

SpinSystem load_system(const QString& path) {
    try {
        return load_spin_system(QFile::encodeName(path).toStdString());
    } catch (const SpinSystemFileError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
}

std::vector<OutputFile> render_outputs(const SimOptions& options, const SpinSystem& system,
                                       const SimulationRun& run) {
    const QString title = QFileInfo(options.systemPath).completeBaseName();
    std::vector<OutputFile> files;
    if (!options.csvPath.isEmpty())
        files.push_back({options.csvPath,
                         csv_text(abscissa(run.acquisition, options.units), run.yvector, options.units)});
    if (!options.jcampPath.isEmpty())
        files.push_back({options.jcampPath, jcamp_text(title, run.acquisition, run.yvector)});
    if (!options.pngPath.isEmpty())
        files.push_back({options.pngPath, plot_png(run, labels_of(system), options.plot)});
    if (!options.pdfPath.isEmpty())
        files.push_back({options.pdfPath, plot_pdf(run, labels_of(system), options.plot, title)});
    return files;
}

int simulate_and_write(const SimOptions& options, const SpinSystem& system, QTextStream& out,
                       QTextStream& err) {
    try {
        const SimulationRun run = run_simulation(system);
        report_loss(err, run, system);
        write_files(render_outputs(options, system, run));
        if (options.printsLines()) out << line_table(run.transitions, run.spins(), run.acquisition.frequency);
        return kExitDone;
    } catch (const InputError& e) {
        complain(err) << e.text() << '\n';
        return kExitBadInput;
    } catch (const quorvex::MatrixException& e) {
        // The reader's ranges keep every input finite; an eigensolver that gives up lands here.
        complain(err) << QStringLiteral("the simulation failed: ") << QString::fromStdString(e.message)
                      << '\n';
    } catch (const std::exception& e) {  // WriteError, or memory
        complain(err) << QString::fromLocal8Bit(e.what()) << '\n';
    }
    return kExitFailed;
}

}  // namespace

bool needs_widgets(const QStringList& arguments) {
    QCommandLineParser parser;
    describe_options(parser);
    return parser.parse(arguments) &&
           (parser.isSet(QStringLiteral("png")) || parser.isSet(QStringLiteral("pdf")));
}

int run_command(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    describe_options(parser);
    if (!parser.parse(arguments)) {
        complain(err) << parser.errorText() << QStringLiteral(" (see --help)\n");
        return kExitBadInput;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        out << parser.helpText();
        return kExitDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n';
        return kExitDone;
    }
    SimOptions options;
    SpinSystem system;
    try {
        // Everything that can be refused is, before anything is computed or written.
        options = read_options(parser);
        system = load_system(options.systemPath);
        check_outputs(options);
    } catch (const InputError& e) {
        complain(err) << e.text() << '\n';
        return kExitBadInput;
    }
    return simulate_and_write(options, system, out, err);
}

}  // namespace tessaly
