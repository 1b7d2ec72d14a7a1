#include "sim/simcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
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
#include "sim/spinsystemfile.h"
#include "simulation/linetable.h"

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
                         .arg(system.widthPpm, 0, 'g', 6);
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
        files.push_back({options.pngPath, plot_png(run, system.labels, options.plot)});
    if (!options.pdfPath.isEmpty())
        files.push_back({options.pdfPath, plot_pdf(run, system.labels, options.plot, title)});
    return files;
}

int simulate_and_write(const SimOptions& options, const SpinSystem& system, QTextStream& out,
                       QTextStream& err) {
    try {
        const SimulationRun run = run_simulation(system);
        report_loss(err, run, system);
        write_files(render_outputs(options, system, run));
        if (options.printsLines()) out << QString::fromStdString(line_table(run.transitions, run.spins(), run.acquisition.frequency));
        return kExitDone;
    } catch (const quorvex::MatrixException& e) {
        // Reachable with absurd but finite input, such as shifts whose Hz overflow.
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
        system = load_spin_system(options.systemPath);
        check_outputs(options);
    } catch (const InputError& e) {
        complain(err) << e.text() << '\n';
        return kExitBadInput;
    }
    return simulate_and_write(options, system, out, err);
}

}  // namespace tessaly
