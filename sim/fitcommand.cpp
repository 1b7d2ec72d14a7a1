#include "sim/fitcommand.h"

#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "fit/fit.h"
#include "measured/measured_file_error.h"
#include "measured/measured_spectrum.h"
#include "sim/inputerror.h"
#include "sim/outputfiles.h"
#include "sim/outputpaths.h"
#include "sim/overlay.h"
#include "sim/plotexport.h"
#include "sim/simulationrun.h"
#include "sim/usertext.h"
#include "simulation/blockspectrum.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

const char* const kSingleValued[] = {"measured", "measured-units", "observe", "vary", "fix", "out",
                                     "png",      "loss",           "size"};

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Fits the shifts, couplings and line width of a spin system to a measured spectrum by\n"
        "line-shape least squares, starting from the values in SYSTEM.json, and writes the\n"
        "fitted system to --out. By default every shift and every coupling given in the file\n"
        "varies, and the line width; couplings absent from the file stay 0 unless named.\n"
        "Exit status: 0 converged, 1 not converged or cancelled (the best point is still\n"
        "written) or writing failed, 2 bad input (nothing was written)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("fit"), QStringLiteral("The fit command."));
    parser.addPositionalArgument(QStringLiteral("SYSTEM.json"), QStringLiteral("The starting spin system."));
    parser.addOptions({
        {QStringLiteral("measured"), QStringLiteral("The measured spectrum (JCAMP-DX or CSV/TSV)."),
         QStringLiteral("FILE")},
        {QStringLiteral("measured-units"), QStringLiteral("Units of a measured CSV's x column: ppm or hz."),
         QStringLiteral("UNITS")},
        {QStringLiteral("observe"), QStringLiteral("Observe frequency of the measured spectrum (MHz)."),
         QStringLiteral("MHz")},
        {QStringLiteral("region"),
         QStringLiteral("A range compared, in ppm; repeat for several (default: the whole spectrum)."),
         QStringLiteral("FROM:TO")},
        {QStringLiteral("vary"), QStringLiteral("What varies: labels (shifts) and LABEL-LABEL (couplings)."),
         QStringLiteral("LIST")},
        {QStringLiteral("fix"), QStringLiteral("What stays as given, e.g. \"A-B,width\"."),
         QStringLiteral("LIST")},
        {QStringLiteral("tie"), QStringLiteral("Names that stay equal, e.g. \"A-X,B-X\"; repeatable."),
         QStringLiteral("LIST")},
        {QStringLiteral("loss"),
         QStringLiteral("auto (default: least squares, Cauchy where the spectrum holds signal the system\n"
                        "cannot explain), cauchy, huber or none (least squares always)."),
         QStringLiteral("LOSS"), QStringLiteral("auto")},
        {QStringLiteral("out"), QStringLiteral("Where the fitted system is written."),
         QStringLiteral("FILE")},
        {QStringLiteral("png"), QStringLiteral("Draw the fitted simulation over the measured spectrum."),
         QStringLiteral("FILE")},
        {QStringLiteral("size"), QStringLiteral("Size of the picture in pixels."), QStringLiteral("WxH"),
         QStringLiteral("1200x600")},
    });
}

std::vector<std::string> names(const QString& list) {
    std::vector<std::string> out;
    for (const QString& name : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(name.trimmed().toStdString());
    return out;
}

std::pair<double, double> region(const QString& text) {
    const QStringList ends = text.split(QLatin1Char(':'));
    bool fromOk = false, toOk = false;
    const double from = ends.size() == 2 ? ends[0].trimmed().toDouble(&fromOk) : 0.0;
    const double to = ends.size() == 2 ? ends[1].trimmed().toDouble(&toOk) : 0.0;
    if (!fromOk || !toOk || !std::isfinite(from) || !std::isfinite(to) || from == to)
        throw InputError(QStringLiteral("--region: %1 is not FROM:TO in ppm with two different numbers")
                             .arg(quote_user_text(text)));
    return {from, to};
}

struct FitJob {
    FitRequest request;
    QString systemPath, measuredPath;
    std::optional<MeasuredSpectrum> measured;
    std::vector<OutputTarget> targets;  // --out, then --png
    PlotSettings plot;
};

FitJob read_job(const QCommandLineParser& parser) {
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        throw InputError(QStringLiteral("fit takes one spin-system file: fit SYSTEM.json"));
    for (const char* option : kSingleValued)
        if (parser.values(QString::fromLatin1(option)).size() > 1)
            throw InputError(QStringLiteral("--%1 is given more than once; give it once").arg(option));
    if (!parser.isSet(QStringLiteral("measured")))
        throw InputError(QStringLiteral("fit needs --measured FILE"));
    if (!parser.isSet(QStringLiteral("out"))) throw InputError(QStringLiteral("fit needs --out FITTED.json"));

    FitJob job;
    job.systemPath = positional[1];
    try {
        job.request.start = load_spin_system(QFile::encodeName(job.systemPath).toStdString());
    } catch (const SpinSystemFileError& e) {
        throw InputError(QString::fromStdString(e.what()));
    }
    ReadOptions read;
    const QString units = parser.value(QStringLiteral("measured-units")).trimmed().toLower();
    if (units == QLatin1String("ppm"))
        read.csvUnits = XUnits::Ppm;
    else if (units == QLatin1String("hz"))
        read.csvUnits = XUnits::Hz;
    else if (!units.isEmpty())
        throw InputError(
            QStringLiteral("--measured-units: %1 is neither ppm nor hz").arg(quote_user_text(units)));
    if (parser.isSet(QStringLiteral("observe"))) {
        bool ok = false;
        read.observeMHz = parser.value(QStringLiteral("observe")).toDouble(&ok);
        if (!ok || !(read.observeMHz > 0.0))
            throw InputError(QStringLiteral("--observe: %1 is not a frequency in MHz")
                                 .arg(quote_user_text(parser.value(QStringLiteral("observe")))));
    }
    read.assumedObserveMHz = job.request.start.settings.frequency;
    job.measuredPath = parser.value(QStringLiteral("measured"));
    try {
        job.measured = read_measured_spectrum(QFile::encodeName(job.measuredPath).toStdString(), read);
    } catch (const MeasuredFileError& e) {
        throw InputError(job.measuredPath + QStringLiteral(": ") + QString::fromStdString(e.what()));
    }
    job.request.data = *job.measured;
    for (const QString& text : parser.values(QStringLiteral("region")))
        job.request.regionsPpm.push_back(region(text));
    job.request.vary = names(parser.value(QStringLiteral("vary")));
    job.request.fix = names(parser.value(QStringLiteral("fix")));
    for (const QString& tie : parser.values(QStringLiteral("tie"))) job.request.ties.push_back(names(tie));
    // "width" names the line width in --fix.
    for (auto it = job.request.fix.begin(); it != job.request.fix.end();)
        if (*it == "width") {
            job.request.fitWidth = false;
            it = job.request.fix.erase(it);
        } else {
            ++it;
        }
    const QString loss = parser.value(QStringLiteral("loss")).trimmed().toLower();
    if (loss == QLatin1String("auto"))
        job.request.loss = Loss::None;
    else if (loss == QLatin1String("cauchy"))
        job.request.loss = Loss::Cauchy;
    else if (loss == QLatin1String("huber"))
        job.request.loss = Loss::Huber;
    else if (loss == QLatin1String("none"))
        job.request.robustWhenNeeded = false;
    else
        throw InputError(
            QStringLiteral("--loss: %1 is not auto, cauchy, huber or none").arg(quote_user_text(loss)));

    std::vector<OutputRequest> outputs{{QStringLiteral("out"), parser.value(QStringLiteral("out"))}};
    if (parser.isSet(QStringLiteral("png")))
        outputs.push_back({QStringLiteral("png"), parser.value(QStringLiteral("png"))});
    for (const OutputRequest& output : outputs)
        if (output.path == QLatin1String("-") && output.option == QLatin1String("png"))
            throw InputError(QStringLiteral("--png: a picture cannot go to standard output"));
    job.targets = resolve_outputs(outputs, {{job.systemPath, QStringLiteral("spin-system file")},
                                            {job.measuredPath, QStringLiteral("measured spectrum")}});
    // The picture shows what was fitted.
    if (!job.request.regionsPpm.empty()) {
        job.plot.hasRange = true;
        job.plot.from = job.plot.to = job.request.regionsPpm.front().first;
        for (const auto& [from, to] : job.request.regionsPpm) {
            job.plot.from = std::min({job.plot.from, from, to});
            job.plot.to = std::max({job.plot.to, from, to});
        }
    }
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    if (size.size() == 2) job.plot.size = QSize(size[0].toInt(), size[1].toInt());
    if (job.plot.size.width() < 16 || job.plot.size.height() < 16 || job.plot.size.width() > 10000 ||
        job.plot.size.height() > 10000)
        throw InputError(QStringLiteral("--size: %1 is not WIDTHxHEIGHT with sides from 16 to 10000 pixels")
                             .arg(quote_user_text(parser.value(QStringLiteral("size")))));
    return job;
}

QString table(const FitResult& result) {
    QString text = QStringLiteral("#%1 %2 %3 %4\n")
                       .arg(QStringLiteral("parameter"), -23)
                       .arg(QStringLiteral("start"), 18)
                       .arg(QStringLiteral("fitted"), 18)
                       .arg(QStringLiteral("std error"), 14);
    for (const FittedParameter& p : result.parameters)
        text += QStringLiteral(" %1 %2 %3 %4\n")
                    .arg(QString::fromStdString(p.name), -23)
                    .arg(p.start, 18, 'g', 10)
                    .arg(p.value, 18, 'g', 10)
                    .arg(p.stdError, 14, 'g', 3);
    text += QStringLiteral(
                "# residual %1 % of the measured spectrum's norm over the regions; %2 iterations, %3 s; %4\n")
                .arg(result.residualPercent, 0, 'g', 4)
                .arg(result.iterations)
                .arg(result.seconds, 0, 'f', 2)
                .arg(result.converged
                         ? QStringLiteral("converged")
                         : QStringLiteral("NOT converged: ") + QString::fromStdString(result.message));
    if (!result.lossReason.empty())
        text += QStringLiteral("# %1\n").arg(QString::fromStdString(result.lossReason));
    for (const FittedCorrelation& c : result.correlations)
        text += QStringLiteral("# %1 and %2 correlated, r = %3\n")
                    .arg(QString::fromStdString(c.first), QString::fromStdString(c.second))
                    .arg(c.r, 0, 'f', 3);
    return text;
}

}  // namespace

bool is_fit_command(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == QLatin1String("fit");
}

int run_fit_command(const QStringList& arguments, QTextStream& err, const std::atomic<bool>* cancel) {
    const auto complain = [&err]() -> QTextStream& {
        return err << QCoreApplication::applicationName() << ": ";
    };
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments)) {
        complain() << parser.errorText() << QStringLiteral(" (see fit --help)\n");
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        const QByteArray help = parser.helpText().toUtf8();
        return ::write(STDOUT_FILENO, help.constData(), size_t(help.size())) == help.size() ? 0 : 1;
    }
    FitJob job;
    FitResult result;
    try {
        job = read_job(parser);
        FitProgress progress;
        progress.cancel = cancel;
        result = fit_spin_system(job.request, block_stamped_lines, &progress);
    } catch (const InputError& e) {
        complain() << e.text() << '\n';
        return 2;
    } catch (const std::exception& e) {  // FitError, SpinSystemError, SimulationLimitError: the input's
        complain() << QString::fromStdString(e.what()) << '\n';
        return 2;
    }
    try {
        std::vector<OutputFile> files{
            {job.targets[0], QByteArray::fromStdString(spin_system_json(result.fitted))}};
        if (job.targets.size() > 1) {
            SimulationRun run = run_simulation(result.fitted);
            run.overlay = make_overlay(run, std::move(*job.measured), job.plot);
            files.push_back({job.targets[1], plot_png(run, job.plot)});
        }
        write_outputs(files);
        write_all(STDOUT_FILENO, table(result).toUtf8(), QStringLiteral("standard output"));
    } catch (const std::exception& e) {  // WriteError, memory
        complain() << QString::fromLocal8Bit(e.what()) << '\n';
        return 1;
    }
    if (result.converged) return 0;
    complain() << QStringLiteral("warning: the fit did not converge (%1); the best point found was written\n")
                      .arg(QString::fromStdString(result.message));
    return 1;
}

}  // namespace tessaly
