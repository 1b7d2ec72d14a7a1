/*
 * Carries a command line through to written outputs in two phases. run_command first parses the
 * options, reads the inputs and settles the output targets, and a failure there ends the run with
 * the exit code that belongs to it. Then simulate_and_write or convert_and_write computes, renders
 * the contents in memory and passes them to write_outputs in one call; a failure there gives
 * kExitFailed. The loaders turn the readers' exceptions into InputError, and messages go to the
 * error stream, so standard output carries results only.
 */
#include "sim/simcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "exchange/exchangefile.h"
#include "exchange/exchangespectrum.h"
#include "quorvex/base/exceptions.h"
#include "session/overlaytext.h"
#include "sim/eyringcommand.h"
#include "sim/fitcommand.h"
#include "sim/inputerror.h"
#include "sim/outputfiles.h"
#include "sim/outputpaths.h"
#include "sim/plotexport.h"
#include "sim/readingnotes.h"
#include "sim/simoptions.h"
#include "sim/failurekind.h"
#include "session/measuredopen.h"
#include "session/simulationrun.h"
#include "session/systemopen.h"
#include "simulation/linelist.h"
#include "simulation/linetable.h"
#include "simulation/mixture.h"
#include "simulation/mixturelines.h"
#include "simulation/spectrumtext.h"
#include "simulation/spinmodel.h"
#include "simulation/spinsystem.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

// Starts a message with the program's name and returns the stream; the caller adds the text and
// its line end.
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

// A clustered run says how far it may be from the exact one.
void report_approximation(QTextStream& err, const SimulationRun& run) {
    if (run.exact) return;
    // Drops the first two characters of the summary, which render_outputs prints in full above the
    // line table. A summary shorter than two characters would make substr throw. No line end is
    // added here, unlike for the warning below, so the summary has to bring its own.
    complain(err) << QString::fromStdString(run.summary.substr(2));
    if (!run.warning.empty()) complain(err) << QString::fromStdString(run.warning) << '\n';
}

// Overlaid in ppm: a file in ppm needs no frequency of its own; convert has none to offer.
MeasuredSpectrum load_measured(const SimOptions& options, double simulationMHz) {
    try {
        return open_measured_spectrum(QFile::encodeName(options.measuredPath).toStdString(),
                                      options.measuredRead, simulationMHz);
    } catch (const MeasuredOpenError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
}

// A nominal frequency (600 for 600.13 MHz) is taken as the measured one and
// said so; instruments farther apart are refused.
SpinSystem matched_to(const SpinSystem& system, const MeasuredSpectrum& measured, QTextStream& err) {
    // Filled by at_measured_frequency when there is something to tell the user; empty means that
    // nothing is printed.
    std::string note;
    try {
        SpinSystem matched = at_measured_frequency(system, measured, &note);
        if (!note.empty()) complain(err) << QString::fromStdString(note) << '\n';
        return matched;
    } catch (const FrequencyMismatchError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
}

// A file with exchange or species reads as a system under exchange; any
// other as one species, simulated as before.
ExchangeSystem load_system(const QString& path, const MoleculeOptions& molecule) {
    try {
        return open_spin_system(QFile::encodeName(path).toStdString(), molecule);
    } catch (const SystemOpenError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
}

// A file of molecules reads as a mixture; any other as before (nullopt).
std::optional<Mixture> load_molecules(const QString& path, const MoleculeOptions& molecule) {
    try {
        const std::string file = QFile::encodeName(path).toStdString();
        // The text is looked at first, so that a file without molecules is left to load_system,
        // which opens it again by its path.
        if (!holds_molecules(spin_system_file_text(file))) return std::nullopt;
        return open_mixture(file, molecule);
    } catch (const SpinSystemFileError& e) {
        // Reading the text and building the mixture can fail with different exception types; both
        // become an InputError with the message unchanged.
        throw InputError(QString::fromStdString(e.what()));
    } catch (const SystemOpenError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
}

// A failed allocation leaves QImage null, and a null image saves as nothing.
QByteArray drawn(const QByteArray& picture, const OutputTarget& target) {
    // Stops the run while everything is still in memory. Without this check an empty file would be
    // written as if it were a picture.
    if (picture.isEmpty())
        throw WriteError(target.shown + QStringLiteral(": the picture could not be drawn"));
    return picture;
}

// targets are those of options.outputRequests(), in its order. The lines of
// a mixture carry no spin flips: their states are numbered per molecule.
std::vector<OutputFile> render_outputs(const SimOptions& options, const std::vector<OutputTarget>& targets,
                                       const SimulationRun& run, const SpinSystem& system, bool mixture) {
    const QString title = QFileInfo(options.systemPath).completeBaseName();
    std::vector<OutputFile> files;
    auto target = targets.begin();
    // With an overlay the CSV holds the overlay's table in place of the plain spectrum. The
    // JCAMP-DX output below takes the simulated intensities as computed, without the overlay's
    // scale.
    if (!options.csvPath.isEmpty())
        files.push_back(
            {*target++, run.overlay
                            ? QByteArray::fromStdString(
                                  overlay_csv_text(*run.overlay, options.units, run.acquisition.frequency))
                            : QByteArray::fromStdString(csv_text(abscissa(run.acquisition, options.units),
                                                                 run.yvector, options.units))});
    if (!options.jcampPath.isEmpty())
        files.push_back({*target++, QByteArray::fromStdString(
                                        jcamp_text(title.toStdString(), run.acquisition, run.yvector))});
    if (!options.pngPath.isEmpty()) {
        // The target is needed twice, for the entry and for the error message of drawn, so the
        // iterator moves on in a statement of its own. Incrementing it inside the braces would
        // make drawn name the next target.
        files.push_back({*target, drawn(plot_png(run, options.plot), *target)});
        ++target;
    }
    if (!options.svgPath.isEmpty()) {
        files.push_back({*target, drawn(plot_svg(run, options.plot, title), *target)});
        ++target;
    }
    if (!options.pdfPath.isEmpty()) {
        files.push_back({*target, drawn(plot_pdf(run, options.plot, title), *target)});
        ++target;
    }
    // The tables have no entry in targets, as outputRequests() lists only options that take a
    // path; their target is made here. Text the run brings along wins over the table built from
    // its lines, and an approximate run puts its summary above that table.
    if (options.printsLines())
        files.push_back(
            {{QStringLiteral("standard output"), true, {}},
             QByteArray::fromStdString(
                 !run.lineText.empty() ? run.lineText
                                       : (run.exact ? std::string() : run.summary) +
                                             line_table(run.lines, run.acquisition.frequency, run.groups))});
    if (options.lineList) {
        LineListOptions list;
        // Lines closer together than this are merged, so the distance follows the resolution of
        // the simulated spectrum.
        list.mergeWithin = merge_distance(run.acquisition);
        files.push_back(
            {{QStringLiteral("standard output"), true, {}},
             QByteArray::fromStdString(line_list_text(
                 line_list(run.lines, run.acquisition.frequency, run.groups, list,
                           mixture ? std::vector<FlippedLine>() : line_flips(system)),
                 run.acquisition.frequency, run.groups))});
    }
    return files;
}

int simulate_and_write(const SimOptions& options, const std::vector<OutputTarget>& targets,
                       const ExchangeSystem& read, const std::optional<Mixture>& mixture,
                       std::optional<MeasuredSpectrum> measured, QTextStream& err) {
    // Needs at least one species. For a mixture, run_command has put the system of its first
    // molecule there.
    const SpinSystem& system = read.species.front().system;
    try {
        SimulationRun run = mixture               ? run_simulation(*mixture, options.molecule)
                            : has_exchange(read) ? run_exchange_simulation(read)
                                                 : run_simulation(system, options.molecule);
        // Both reports come before the outputs are made, so the user sees them even when drawing
        // or writing fails afterwards.
        report_approximation(err, run);
        report_loss(err, run, system);
        // The overlay needs the computed spectrum and must be in place before rendering, since the
        // CSV and the pictures look for it in the run. The measured data are moved into it and not
        // used again here.
        if (measured)
            run.overlay = make_overlay(run, std::move(*measured), ppm_range(options.plot, run.acquisition.frequency));
        write_outputs(render_outputs(options, targets, run, system, mixture.has_value()));
        return kExitDone;
    } catch (...) {
        complain(err) << current_failure().text << '\n';
    }
    return kExitFailed;  // the input was checked before: whatever fails now is the computation's
}

int convert_and_write(const SimOptions& options, const std::vector<OutputTarget>& targets,
                      const MeasuredSpectrum& measured, QTextStream& err) {
    try {
        // read_options demands --csv for convert and refuses the other file options, so the first
        // target is the CSV.
        write_outputs({{targets.front(), QByteArray::fromStdString(measured_csv_text(measured, options.units))}});
        return kExitDone;
    } catch (...) {
        complain(err) << current_failure().text << '\n';
    }
    return kExitFailed;
}

// Help and version text, checked as every output is.
int print(const QString& text, QTextStream& err) {
    try {
        write_all(STDOUT_FILENO, text.toUtf8(), QStringLiteral("standard output"));
        return kExitDone;
    } catch (const WriteError& e) {
        complain(err) << e.text() << '\n';
        return kExitFailed;
    }
}

}  // namespace

bool needs_widgets(const QStringList& arguments) {
    // These commands have options of their own, which describe_options does not know. Their
    // arguments are therefore searched for the two spellings "--png FILE" and "--png=FILE" instead
    // of being parsed.
    if (is_fit_command(arguments) || is_eyring_command(arguments))
        return std::any_of(arguments.begin(), arguments.end(), [](const QString& a) {
            return a == QLatin1String("--png") || a.startsWith(QLatin1String("--png="));
        });
    QCommandLineParser parser;
    describe_options(parser);
    // parse() neither prints nor exits, so a bad command line just yields false here and is
    // reported by run_command.
    return parser.parse(arguments) &&
           (parser.isSet(QStringLiteral("png")) || parser.isSet(QStringLiteral("svg")) ||
            parser.isSet(QStringLiteral("pdf")));
}

int run_command(const QStringList& arguments, QTextStream& err) {
    QCommandLineParser parser;
    describe_options(parser);
    if (!parser.parse(arguments)) {
        complain(err) << parser.errorText() << QStringLiteral(" (see --help)\n");
        return kExitBadInput;
    }
    // Answered before read_options, which would refuse a command line without a spin-system file.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        return print(parser.helpText(), err);
    if (parser.isSet(QStringLiteral("version")))
        return print(QCoreApplication::applicationName() + QLatin1Char(' ') +
                         QCoreApplication::applicationVersion() + QLatin1Char('\n'),
                     err);
    SimOptions options;
    // Declared outside the try block because the second phase, after it, uses what the checks have
    // read.
    ExchangeSystem read;
    std::optional<Mixture> mixture;
    std::optional<MeasuredSpectrum> measured;
    std::vector<OutputTarget> targets;
    try {
        // Everything that can be refused is, before anything is computed or written.
        options = read_options(parser);
        // For convert the system path is empty, and without --measured the measured path is, so an
        // entry here may have no path.
        refuse_standard_output_on(options.outputRequests(),
                                  {{options.systemPath, QStringLiteral("spin-system file")},
                                   {options.measuredPath, QStringLiteral("measured spectrum")}});
        std::vector<InputFile> inputs;
        if (!options.convert) {
            // Tried before load_system: only a file without molecules goes on to be read as a
            // single system or one under exchange.
            mixture = load_molecules(options.systemPath, options.molecule);
            // A mixture's settings stand in the one species where the checks below read them.
            if (mixture)
                read.species = {{{}, 1.0, molecule_system(*mixture, 0)}};
            else
                read = load_system(options.systemPath, options.molecule);
            if (options.lineList && has_exchange(read))
                throw InputError(
                    QStringLiteral("--line-list: a system under exchange has no lines of its own; "
                                   "--lines lists each species' lines"));
            // Has to wait for the system, whose settings give the width of a point.
            check_range(options.plot, acquisition_of(read.settings()));
            inputs.push_back({options.systemPath, QStringLiteral("spin-system file")});
        }
        if (!options.measuredPath.isEmpty()) {
            measured = load_measured(options, options.convert ? 0.0 : read.settings().frequency);
            report_reading_notes(err, options.measuredPath, *measured, options.verbose);
            if (!options.convert) {
                // Every species is measured on the one instrument.
                const double mhz = matched_to(read.species.front().system, *measured, err).settings.frequency;
                for (ExchangeSpecies& species : read.species) species.system.settings.frequency = mhz;
                if (mixture) mixture->settings.frequency = mhz;
            }
            inputs.push_back({options.measuredPath, QStringLiteral("measured spectrum")});
        }
        // Comes last, as it needs the list of files that were read in order to refuse outputs that
        // would touch them.
        targets = resolve_outputs(options.outputRequests(), inputs);
    } catch (...) {
        // Taken inside the handler, while the exception is still the current one. Unlike in the
        // second phase, the failure's own exit code is returned.
        const Failure failure = current_failure();
        complain(err) << failure.text << '\n';
        return failure.exitCode;
    }
    if (options.convert) return convert_and_write(options, targets, *measured, err);
    return simulate_and_write(options, targets, read, mixture, std::move(measured), err);
}

}  // namespace tessaly
