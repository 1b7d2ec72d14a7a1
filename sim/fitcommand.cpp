/*
 * Runs one fit from the command line to the written files. The arguments are parsed and a file of
 * molecules is handed to the mixture fit; otherwise read_job checks the options, reads both inputs
 * and builds a FitJob. The fit then runs with or without exchange while a FitReporter writes
 * progress, and the fitted system and optional picture are rendered in memory before finish_fit
 * writes them. Failures up to the end of the fit take their exit status from the exception's type,
 * later ones give kExitFailed.
 */
#include "sim/fitcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>

#include "exchange/exchangefile.h"
#include "exchange/exchangefit.h"
#include "exchange/exchangespectrum.h"
#include "fit/fit.h"
#include "measured/measured_file_error.h"
#include "measured/measured_spectrum.h"
#include "session/fitchoices.h"
#include "session/fitsession.h"
#include "session/measuredopen.h"
#include "session/overlay.h"
#include "session/simulationrun.h"
#include "session/systemopen.h"
#include "sim/fitoutputs.h"
#include "sim/fitprogress.h"
#include "sim/inputerror.h"
#include "sim/mixturefitcommand.h"
#include "sim/optionreader.h"
#include "sim/outputfiles.h"
#include "sim/outputpaths.h"
#include "sim/plotexport.h"
#include "sim/readingnotes.h"
#include "sim/simoptions.h"
#include "sim/failurekind.h"
#include "sim/usertext.h"
#include "simulation/blockspectrum.h"
#include "simulation/moleculelines.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

// How often a running fit says where it is.
constexpr std::initializer_list<const char*> kSingleValued = {
    "measured", "measured-units", "observe", "vary", "fix", "out", "png", "loss", "size", "block", "widths", "range",
    "reference"};

// Options read with value() are also listed in kSingleValued, because QCommandLineParser::value
// returns only the last of several occurrences; region and tie are read with values() and may
// repeat. The defaults given here for widths, loss and size come back from value() even when the
// option is absent, so read_job needs no fallback for them.
void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Fits the shifts, couplings and line shape of a spin system to a measured spectrum by\n"
        "line-shape least squares, starting from the values in SYSTEM.json, and writes the\n"
        "fitted system to --out. By default every shift and every coupling given in the file\n"
        "varies, and one line width and one Gaussian share (pseudo-Voigt lines); couplings\n"
        "absent from the file stay 0 unless named. A group's own width and share vary with\n"
        "--vary width:LABEL,gauss:LABEL or --widths each; each line takes the shape of the\n"
        "group whose shift lies nearest to it, and the file keeps what was found.\n"
        "Systems the exact block path cannot take (up to 64 spins 1/2) are fitted in weakly\n"
        "coupled clusters at a tolerance of 0.05 Hz, recomputed as the shifts move.\n"
        "A system under exchange is fitted with its exchange spectrum: by default its rates\n"
        "vary too (rate:LABEL), a population of two species when named (population:LABEL,\n"
        "the other follows), and in a file of species each shift and coupling is named\n"
        "SPECIES:A, SPECIES:A-B. The fitted file keeps the exchange, with the fitted rates.\n"
        "Exit status: 0 converged, 1 not converged or cancelled (the best point is still\n"
        "written) or writing failed, 2 bad input (nothing was written)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("fit"), QStringLiteral("The fit command."));
    parser.addPositionalArgument(QStringLiteral("SYSTEM.json"), QStringLiteral("The starting spin system."));
    parser.addOptions({
        {QStringLiteral("measured"), QStringLiteral("The measured spectrum (JCAMP-DX, CSV/TSV, Bruker)."),
         QStringLiteral("FILE")},
        {QStringLiteral("measured-units"), QStringLiteral("Units of a measured CSV's x column: ppm or hz."),
         QStringLiteral("UNITS")},
        {QStringLiteral("observe"), QStringLiteral("Observe frequency of the measured spectrum (MHz)."),
         QStringLiteral("MHz")},
        {QStringLiteral("block"),
         QStringLiteral("Which spectrum of a JCAMP-DX file holding several to fit, from 1."),
         QStringLiteral("N")},
        {QStringLiteral("region"),
         QStringLiteral("A range compared, in ppm; repeat for several (default: the whole spectrum)."),
         QStringLiteral("FROM:TO")},
        {QStringLiteral("vary"),
         QStringLiteral("What varies: labels (shifts), LABEL-LABEL (couplings), width:LABEL and "
                        "gauss:LABEL (a group's own line width and Gaussian share, beside the "
                        "shifts and couplings that vary anyway), rate:PROCESS and population:SPECIES "
                        "(exchange)."),
         QStringLiteral("LIST")},
        {QStringLiteral("widths"),
         QStringLiteral("one (default: one width and share for every line) or each (every observed "
                        "group its own)."),
         QStringLiteral("MODE"), QStringLiteral("one")},
        {QStringLiteral("fix"),
         QStringLiteral("What stays as given: labels, LABEL-LABEL, width (the line width) and gauss (the "
                        "Gaussian share; 0 for Lorentzian lines), e.g. \"A-B,width,gauss\"."),
         QStringLiteral("LIST")},
        {QStringLiteral("tie"), QStringLiteral("Names that stay equal, e.g. \"A-X,B-X\"; repeatable."),
         QStringLiteral("LIST")},
        {QStringLiteral("loss"),
         QStringLiteral("auto (default: least squares, Cauchy where the spectrum holds signal the system\n"
                        "cannot explain), cauchy, huber or none (least squares always)."),
         QStringLiteral("LOSS"), QStringLiteral("auto")},
        {QStringLiteral("out"),
         QStringLiteral("Where the fitted system is written; - for standard output (the table then goes to "
                        "standard error)."),
         QStringLiteral("FILE")},
        {QStringLiteral("png"),
         QStringLiteral("Draw the fitted simulation over the measured spectrum, the regions shaded "
                        "and the residual drawn inside them."),
         QStringLiteral("FILE")},
        {QStringLiteral("range"),
         QStringLiteral("The part of the ppm axis the picture shows (default: the regions)."),
         QStringLiteral("FROM:TO")},
        {QStringLiteral("size"), QStringLiteral("Size of the picture in pixels."), QStringLiteral("WxH"),
         QStringLiteral("1200x600")},
        verbose_option(),
        {QStringLiteral("reference"),
         QStringLiteral("A file of molecules: the amounts relative to this molecule's known amount, "
                        "e.g. DSS=0.5 (in a mixture every amount varies; --vary names offset:LABEL, "
                        "width:LABEL, LABEL:A and LABEL:A-B)."),
         QStringLiteral("LABEL=AMOUNT")},
    });
}

std::vector<std::string> names(const QString& list) {
    return fit_names(list.toStdString());
}

// Everything the fit needs, filled by read_job. measured is set whenever read_job returns, and is
// moved away when the picture is drawn. exchange is set only for a system under exchange; it
// selects the kind of fit and is afterwards replaced by the fitted system.
struct FitJob {
    FitRequest request;
    QString systemPath, measuredPath;
    std::optional<MeasuredSpectrum> measured;
    std::optional<ExchangeSystem> exchange;  // a system under exchange, fitted with its spectrum
    std::vector<OutputTarget> targets;  // --out, then --png
    PlotSettings plot;
    bool verbose = false;  // the measured file's details too
};

// Checks what can be judged from the options alone first, then reads the system, then the measured
// spectrum, then applies the choices to the request built from both. Problems with the arguments
// are thrown as InputError, which the caller turns into exit status 2.
FitJob read_job(const QCommandLineParser& parser, QTextStream& err) {
    const QStringList positional = parser.positionalArguments();
    // The command word counts as a positional argument, so \"fit a.json\" gives two entries and
    // the system's path is positional[1].
    if (positional.size() != 2)
        throw InputError(QStringLiteral("fit takes one spin-system file: fit SYSTEM.json"));
    refuse_repeated(parser, kSingleValued);
    if (!parser.isSet(QStringLiteral("measured")))
        throw InputError(QStringLiteral("fit needs --measured FILE"));
    if (!parser.isSet(QStringLiteral("out"))) throw InputError(QStringLiteral("fit needs --out FITTED.json"));

    FitJob job;
    job.systemPath = positional[1];
    // The order matters later: --out is always entry 0 and --png, if given, entry 1, and
    // run_fit_command picks its targets by these indexes.
    std::vector<OutputRequest> outputs{{QStringLiteral("out"), output_path(parser, QStringLiteral("out"))}};
    if (parser.isSet(QStringLiteral("png")))
        outputs.push_back({QStringLiteral("png"), picture_path(parser, QStringLiteral("png"))});
    // Done before either input is opened, so a clash between standard output and the paths named
    // here is reported without reading a file.
    refuse_standard_output_on(
        outputs, {{job.systemPath, QStringLiteral("spin-system file")},
                  {parser.value(QStringLiteral("measured")), QStringLiteral("measured spectrum")}});
    SpinSystem start;
    try {
        // Refused here rather than at the fit's first spectrum, before the
        // measured spectrum is read; the default options are those run_fit uses.
        ExchangeSystem read = open_spin_system(QFile::encodeName(job.systemPath).toStdString());
        // The fit starts from the first species' system. It has to be taken before the next line,
        // which may move the whole exchange system out of read.
        start = read.species.front().system;
        if (has_exchange(read)) job.exchange = std::move(read);
    } catch (const SystemOpenError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
    job.measuredPath = parser.value(QStringLiteral("measured"));
    try {
        // The system is read first because its frequency is passed along when the measured
        // spectrum is opened.
        job.measured = open_measured_spectrum(QFile::encodeName(job.measuredPath).toStdString(),
                                              read_measured_options(parser), start.settings.frequency);
        std::string note;
        job.request = fit_request(start, *job.measured, &note);
        if (!note.empty())
            err << QCoreApplication::applicationName() << ": " << QString::fromStdString(note) << '\n';
    } catch (const MeasuredOpenError& e) {
        throw InputError(QString::fromStdString(e.what()));
    } catch (const FrequencyMismatchError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
    // Without --region nothing is added here, and an empty list stands for the whole spectrum.
    for (const QString& text : parser.values(QStringLiteral("region")))
        job.request.regionsPpm.push_back(read_interval(QStringLiteral("region"), text));
    FitChoices choices;
    choices.vary = names(parser.value(QStringLiteral("vary")));
    choices.fix = names(parser.value(QStringLiteral("fix")));
    for (const QString& tie : parser.values(QStringLiteral("tie"))) choices.ties.push_back(names(tie));
    choices.widths = parser.value(QStringLiteral("widths")).toStdString();
    choices.loss = parser.value(QStringLiteral("loss")).toStdString();
    try {
        apply_fit_choices(job.request, choices);
    } catch (const FitChoiceError& e) {
        // Both strings go into a single arg() call, so a %1 inside the error's own text is not
        // mistaken for a placeholder. An error whose option is \"vary\" reads \"--vary: ...\".
        throw InputError(QStringLiteral("--%1: %2").arg(QString::fromStdString(e.option()),
                                                       QString::fromStdString(e.what())));
    }

    job.targets = resolve_outputs(outputs, {{job.systemPath, QStringLiteral("spin-system file")},
                                            {job.measuredPath, QStringLiteral("measured spectrum")}});
    job.verbose = parser.isSet(verbose_option().names().front());
    // The picture shows what was fitted, unless asked for another range.
    job.plot.regionsPpm = job.request.regionsPpm;
    // An explicit --range wins over the regions and is checked against the acquisition settings.
    // Without it the picture spans the regions, and with neither hasRange is not set here.
    if (parser.isSet(QStringLiteral("range"))) {
        if (!parser.isSet(QStringLiteral("png")))
            throw InputError(QStringLiteral("--range sets the picture's range; it needs --png FILE"));
        std::tie(job.plot.from, job.plot.to) =
            read_interval(QStringLiteral("range"), parser.value(QStringLiteral("range")));
        job.plot.hasRange = true;
        check_range(job.plot, acquisition_of(job.request.start.settings));
    } else if (!job.request.regionsPpm.empty()) {
        job.plot.hasRange = true;
        // Grows one interval around all regions, starting from a bound of the first. Both ends of
        // each pair are compared, so their order does not matter: (3.0, 2.0) and (7.0, 6.5) give
        // from 2.0 and to 7.0.
        job.plot.from = job.plot.to = job.request.regionsPpm.front().first;
        for (const auto& [from, to] : job.request.regionsPpm) {
            job.plot.from = std::min({job.plot.from, from, to});
            job.plot.to = std::max({job.plot.to, from, to});
        }
    }
    // Read even without --png, so a malformed --size is not passed over in silence; the default
    // 1200x600 applies when the option is absent.
    job.plot.size = read_size(QStringLiteral("size"), parser.value(QStringLiteral("size")));
    return job;
}

}  // namespace

bool is_fit_command(const QStringList& arguments) {
    // The size test comes first so that a call with the program name alone returns false instead
    // of indexing past the end.
    return arguments.size() > 1 && arguments[1] == QLatin1String("fit");
}

int run_fit_command(const QStringList& arguments, QTextStream& err, const std::atomic<bool>* cancel) {
    const auto complain = [&err]() -> QTextStream& {
        return err << QCoreApplication::applicationName() << ": ";
    };
    QCommandLineParser parser;
    describe(parser);
    // parse() returns its verdict, whereas process() would print and end the application itself.
    // Keeping control here lets this function choose the exit status, but it also means that
    // --help has to be handled by hand below.
    if (!parser.parse(arguments)) {
        complain() << parser.errorText() << QStringLiteral(" (see fit --help)\n");
        return kExitBadInput;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        try {
            write_all(STDOUT_FILENO, parser.helpText().toUtf8(), QStringLiteral("standard output"));
            return kExitDone;
        } catch (const WriteError& e) {
            complain() << e.text() << '\n';
            return kExitFailed;
        }
    }
    // Decided before read_job, which accepts only a single system. What continues past this line
    // is not a mixture fit, and that is why --reference is refused below.
    if (is_mixture_fit(parser)) return run_mixture_fit(parser, err, cancel);
    FitJob job;
    FitResult result;
    try {
        if (parser.isSet(QStringLiteral("reference")))
            throw InputError(QStringLiteral("--reference needs a file of molecules"));
        job = read_job(parser, err);
        // Written before the reporter exists: from its construction on, its thread writes to err,
        // and this thread must leave err alone.
        report_reading_notes(err, job.measuredPath, *job.measured, job.verbose);
        // Lives inside the try block on purpose. Whether the fit returns or throws, the destructor
        // joins the reporting thread before the catch handler or the code below writes to err, so
        // messages cannot mix.
        FitReporter reporter(err, kFitReportEvery);
        FitProgress progress;
        progress.cancel = cancel;
        // The callback holds the reporter by reference; progress is declared after it and is
        // therefore destroyed first.
        progress.onIteration = [&reporter](int stage, int iteration, double cost) {
            reporter.iteration(stage, iteration, cost);
        };
        if (job.exchange) {
            ExchangeFitResult fit = fit_exchange_system(*job.exchange, job.request, &progress);
            // The record is built from the whole exchange result, so this has to come before the
            // next line moves fit.fit out of it.
            job.exchange = fitted_exchange_with_record(fit, job.request);
            result = std::move(fit.fit);
        } else {
            result = run_fit(job.request, &progress);
        }
    } catch (...) {
        // The reporter is already gone here. The exception may come from reading or from the fit
        // itself, so the status follows its type: 2 for bad input, 1 for a failed computation.
        const Failure failure = current_failure();
        complain() << failure.text << '\n';
        return failure.exitCode;
    }
    std::vector<OutputFile> files;
    try {
        // The file keeps the errors and the record of the fit beside the values.
        const std::string fitted = job.exchange
                                       ? exchange_system_json(*job.exchange)
                                       : spin_system_json(fitted_system_with_record(result, job.request));
        files.push_back({job.targets[0], QByteArray::fromStdString(fitted)});
        // A second target exists only when --png was given. The spectrum is simulated again from
        // the fitted values, with the exchange if there is one.
        if (job.targets.size() > 1) {
            SimulationRun run =
                job.exchange ? run_exchange_simulation(*job.exchange) : run_simulation(result.fitted);
            // The measured spectrum is moved into the overlay because this is its last use; code
            // added below must not read job.measured.
            run.overlay = make_overlay(run, std::move(*job.measured), ppm_range(job.plot, run.acquisition.frequency));
            files.push_back({job.targets[1], plot_png(run, job.plot)});
        }
    } catch (...) {  // memory
        // Only the text is used. The input was accepted and the fit has run, so a failure while
        // rendering gives kExitFailed whatever the exception's type. Nothing has been written yet,
        // since files are collected first and written together by finish_fit.
        complain() << current_failure().text << '\n';
        return kExitFailed;
    }
    return finish_fit(files, QByteArray::fromStdString(fit_report_table(result)), result.converged, result.message,
                      err);
}

}  // namespace tessaly
