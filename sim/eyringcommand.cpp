/*
 * Takes one subcommand from its argument list to an exit status. run_eyring_command parses the
 * options, read_job checks them and loads the rates, eyring_fit computes the parameters and report
 * words them. Reading and fitting share a first try block and writing has a second, so refused
 * input ends the run before the picture or the report is written.
 */
#include "sim/eyringcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <initializer_list>
#include <vector>

#include "exchange/eyring.h"
#include "sim/eyringplot.h"
#include "sim/inputerror.h"
#include "sim/optionreader.h"
#include "sim/outputfiles.h"
#include "sim/outputpaths.h"
#include "sim/failurekind.h"
#include "sim/usertext.h"

namespace tessaly {

namespace {

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Fits the Eyring equation, ln(k/T) = ln(kB/h) + dS/R - dH/(RT), to exchange rates measured\n"
        "at several temperatures and prints the activation enthalpy, entropy and the free energy\n"
        "at 298.15 K with their standard errors. RATES.csv holds rows temperature (K), rate (1/s)\n"
        "and optionally the standard error of the rate, which then weighs each point.\n"
        "Exit status: 0 done, 1 writing failed, 2 bad input (nothing was written)."));
    parser.addHelpOption();
    // The command word is declared because it stays among the positional arguments, where read_job
    // counts it.
    parser.addPositionalArgument(QStringLiteral("eyring"), QStringLiteral("The eyring command."));
    parser.addPositionalArgument(QStringLiteral("RATES.csv"), QStringLiteral("The rates."));
    parser.addOptions({
        {QStringLiteral("png"), QStringLiteral("Draw ln(k/T) against 1/T with the fitted line."),
         QStringLiteral("FILE")},
        {QStringLiteral("size"), QStringLiteral("Size of the picture in pixels."), QStringLiteral("WxH"),
         QStringLiteral("800x600")},
    });
}

// What read_job hands on: the rates are loaded and the options checked, so the fit and the outputs
// are all that is left.
struct EyringJob {
    std::vector<RatePoint> points;
    std::vector<OutputTarget> targets;  // --png, when given
    QSize size;
};

EyringJob read_job(const QCommandLineParser& parser) {
    const QStringList positional = parser.positionalArguments();
    // positional[0] is the word eyring itself, so one rate file makes two entries.
    if (positional.size() != 2)
        throw InputError(QStringLiteral("eyring takes one rate file: eyring RATES.csv"));
    refuse_repeated(parser, {"png", "size"});
    EyringJob job;
    job.size = read_size(QStringLiteral("size"), parser.value(QStringLiteral("size")));
    const std::vector<InputFile> inputs{{positional[1], QStringLiteral("rate file")}};
    std::vector<OutputRequest> outputs;
    if (parser.isSet(QStringLiteral("png")))
        outputs.push_back({QStringLiteral("png"), picture_path(parser, QStringLiteral("png"))});
    // This comes before the rate file is read, so a refused combination of outputs and inputs
    // costs no reading.
    refuse_standard_output_on(outputs, inputs);
    job.points = read_rate_file(QFile::encodeName(positional[1]).toStdString());
    job.targets = resolve_outputs(outputs, inputs);
    return job;
}

// Both numbers get the same decimals: 52.314 and 0.871 with 2 decimals give 52.31 ± 0.87.
QString with_error(double value, double error, int decimals) {
    return QStringLiteral("%1 ± %2").arg(value, 0, 'f', decimals).arg(error, 0, 'f', decimals);
}

QByteArray report(const EyringFit& fit, const std::vector<RatePoint>& points) {
    // The first point stands for the whole table, so this relies on errors being given for all
    // rates or for none, and on points not being empty.
    const bool weighted = points.front().error > 0.0;
    QString text = QStringLiteral("Eyring fit of %1 rates, %2\n")
                       .arg(points.size())
                       .arg(weighted ? QStringLiteral("weighted by their standard errors")
                                     : QStringLiteral("errors from the scatter about the line"));
    text += QStringLiteral("ΔH‡ = %1 kJ/mol\n").arg(with_error(fit.enthalpy, fit.enthalpyError, 2));
    text += QStringLiteral("ΔS‡ = %1 J/(mol·K)\n").arg(with_error(fit.entropy, fit.entropyError, 2));
    text += QStringLiteral("ΔG‡(%1 K) = %2 kJ/mol\n")
                .arg(fit.reference, 0, 'f', 2)
                .arg(with_error(fit.gibbs, fit.gibbsError, 2));
    return text.toUtf8();
}

}  // namespace

// The match is exact and looks at the second entry alone, so an option placed before the word
// means this is not the eyring command.
bool is_eyring_command(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == QLatin1String("eyring");
}

int run_eyring_command(const QStringList& arguments, QTextStream& err) {
    const auto complain = [&err]() -> QTextStream& {
        return err << QCoreApplication::applicationName() << ": ";
    };
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments)) {
        complain() << parser.errorText() << QStringLiteral(" (see eyring --help)\n");
        return kExitBadInput;
    }
    EyringJob job;
    EyringFit fit{};
    try {
        // parse() does not act on --help as process() would. It is handled here, ahead of
        // read_job, which would refuse the missing rate file.
        if (parser.isSet(QStringLiteral("help"))) {
            write_all(STDOUT_FILENO, parser.helpText().toUtf8(), QStringLiteral("standard output"));
            return kExitDone;
        }
        job = read_job(parser);
        fit = eyring_fit(job.points);
    } catch (...) {
        // current_failure is passed nothing, so it is called while the exception is still being
        // handled.
        const Failure failure = current_failure();
        complain() << failure.text << '\n';
        return failure.exitCode;
    }
    // From here on an exception ends in kExitFailed whatever its kind; only the text of
    // current_failure is used.
    try {
        std::vector<OutputFile> files;
        // read_job requests at most one output, so the first target is the picture. It is drawn in
        // memory before write_outputs starts, so an exception while drawing leaves no file begun.
        if (!job.targets.empty()) files.push_back({job.targets[0], eyring_png(job.points, fit, job.size)});
        // The picture goes before the report: an exception here skips the printed parameters.
        write_outputs(files);
        write_all(STDOUT_FILENO, report(fit, job.points), QStringLiteral("standard output"));
    } catch (...) {
        complain() << current_failure().text << '\n';
        return kExitFailed;
    }
    return kExitDone;
}

}  // namespace tessaly
