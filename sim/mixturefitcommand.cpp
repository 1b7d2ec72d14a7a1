/*
 * Takes a mixture fit from parsed options to finished outputs. is_mixture_fit looks into the
 * spin-system file to tell whether this path applies. run_mixture_fit then has read_job check the
 * options, open both inputs and resolve the output, runs fit_mixture on the resulting request, and
 * hands the fitted JSON and the report to finish_fit. Whatever read_job finds unusable is thrown
 * and ends the run before the fit starts.
 */
#include "sim/mixturefitcommand.h"

#include <QCoreApplication>
#include <QFile>
#include <string>
#include <vector>

#include "fit/fiterror.h"
#include "session/fitsession.h"
#include "session/measuredopen.h"
#include "session/mixturefitsession.h"
#include "sim/fitoutputs.h"
#include "session/systemopen.h"
#include "sim/failurekind.h"
#include "sim/fitprogress.h"
#include "sim/inputerror.h"
#include "sim/optionreader.h"
#include "sim/outputfiles.h"
#include "sim/outputpaths.h"
#include "sim/readingnotes.h"
#include "sim/usertext.h"
#include "simulation/mixturelines.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

struct MixtureJob {
    MixtureFitRequest request;
    QString measuredPath;
    std::vector<OutputTarget> targets;  // --out
};

// The shared parser accepts these options, and nothing in the mixture's path reads them: without
// this check they would be ignored without a word.
void refuse_single_system_options(const QCommandLineParser& parser) {
    for (const char* option : {"fix", "tie", "widths", "loss", "png", "range"})
        if (parser.isSet(QString::fromLatin1(option)))
            throw InputError(QStringLiteral("--%1 is not available for a mixture; name what varies with --vary")
                                 .arg(QString::fromLatin1(option)));
}

Mixture read_mixture(const QString& path) {
    try {
        return open_mixture(QFile::encodeName(path).toStdString());
    } catch (const SystemOpenError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
}

MixtureJob read_job(const QCommandLineParser& parser, QTextStream& err) {
    refuse_single_system_options(parser);
    if (!parser.isSet(QStringLiteral("measured"))) throw InputError(QStringLiteral("fit needs --measured FILE"));
    if (!parser.isSet(QStringLiteral("out"))) throw InputError(QStringLiteral("fit needs --out FITTED.json"));
    // Relies on two positional arguments being there, which is_mixture_fit has checked.
    const QString systemPath = parser.positionalArguments()[1];
    MixtureJob job;
    job.measuredPath = parser.value(QStringLiteral("measured"));
    const std::vector<InputFile> inputs{{systemPath, QStringLiteral("spin-system file")},
                                        {job.measuredPath, QStringLiteral("measured spectrum")}};
    const std::vector<OutputRequest> outputs{{QStringLiteral("out"), output_path(parser, QStringLiteral("out"))}};
    // Comes before the inputs are read: a shell's > onto an input has already emptied it, and
    // reading first would complain about its contents instead of the redirection.
    refuse_standard_output_on(outputs, inputs);
    const Mixture start = read_mixture(systemPath);
    try {
        // The mixture has to be open by now, because its frequency goes into reading the measured
        // file.
        const MeasuredSpectrum measured = open_measured_spectrum(QFile::encodeName(job.measuredPath).toStdString(),
                                                                 read_measured_options(parser), start.settings.frequency);
        report_reading_notes(err, job.measuredPath, measured, parser.isSet(verbose_option().names().front()));
        std::string note;
        job.request = mixture_fit_request(start, measured, &note);
        if (!note.empty()) err << QCoreApplication::applicationName() << ": " << QString::fromStdString(note) << '\n';
    } catch (const MeasuredOpenError& e) {
        throw InputError(QString::fromStdString(e.what()));
    } catch (const FrequencyMismatchError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
    // Regions and varied names go in after mixture_fit_request, whose result replaces the whole
    // request. --region may be repeated, and each interval keeps the order typed: 5:3 is stored as
    // {5, 3}.
    for (const QString& text : parser.values(QStringLiteral("region")))
        job.request.regionsPpm.push_back(read_interval(QStringLiteral("region"), text));
    job.request.vary = fit_names(parser.value(QStringLiteral("vary")).toStdString());
    if (parser.isSet(QStringLiteral("reference"))) {
        try {
            job.request.reference = parse_mixture_reference(parser.value(QStringLiteral("reference")).toStdString());
        } catch (const MixtureReferenceError& e) {
            throw InputError(QStringLiteral("--reference: ") + QString::fromStdString(e.what()));
        }
    }
    // Resolved once the inputs have opened but still before the fit, so that a path that cannot be
    // written does not cost a whole computation.
    job.targets = resolve_outputs(outputs, inputs);
    return job;
}

}  // namespace

bool is_mixture_fit(const QCommandLineParser& parser) {
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2) return false;
    try {
        return holds_molecules(spin_system_file_text(QFile::encodeName(positional[1]).toStdString()));
    } catch (const SpinSystemFileError&) {
        return false;
    }
}

int run_mixture_fit(const QCommandLineParser& parser, QTextStream& err, const std::atomic<bool>* cancel) {
    const auto complain = [&err]() -> QTextStream& { return err << QCoreApplication::applicationName() << ": "; };
    MixtureJob job;
    MixtureFitResult result;
    try {
        job = read_job(parser, err);
        FitReporter reporter(err, kFitReportEvery);
        FitProgress progress;
        progress.cancel = cancel;
        // Holds reporter by reference, so reporter has to outlive the fit_mixture call; both end
        // with this block.
        progress.onIteration = [&reporter](int stage, int iteration, double cost) {
            reporter.iteration(stage, iteration, cost);
        };
        result = fit_mixture(job.request, &progress);
    } catch (...) {
        // Takes no argument, so it must be called while the exception is still being handled.
        const Failure failure = current_failure();
        complain() << failure.text << '\n';
        return failure.exitCode;
    }
    std::vector<OutputFile> files;
    try {
        // One output request went into resolve_outputs, so there is exactly one target. The input
        // was good by this point, hence a failure here exits with kExitFailed whatever code
        // current_failure would give.
        files.push_back({job.targets[0], QByteArray::fromStdString(mixture_json(result.fitted))});
    } catch (...) {  // memory
        complain() << current_failure().text << '\n';
        return kExitFailed;
    }
    return finish_fit(files, QByteArray::fromStdString(mixture_fit_report(job.request, result)), result.converged,
                      result.message, err);
}

}  // namespace tessaly
