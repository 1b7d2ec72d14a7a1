#include "sim/simoptions.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "sim/inputerror.h"
#include "sim/outputfiles.h"

namespace tessaly {

namespace {

// Bounds of either side of a picture, in pixels.
constexpr int kMinPicture = 16;
constexpr int kMaxPicture = 10000;

const char* const kDescription =
    "Simulates the 1H NMR spectrum of 1 to 7 coupled protons, as the Tessaly window does,\n"
    "from a spin-system file such as\n"
    "  {\"frequency\": 500, \"lineWidth\": 1.0, \"pointsK\": 64, \"widthPpm\": 12,\n"
    "   \"spins\": [{\"label\": \"A\", \"shift\": 1.00}, {\"label\": \"B\", \"shift\": 1.10}],\n"
    "   \"couplings\": [{\"between\": [\"A\", \"B\"], \"J\": 10.0}]}\n"
    "(only \"spins\" is required). The spectrum runs from 0 ppm up to widthPpm.\n"
    "Without an output option the table of transitions is printed.\n"
    "Exit status: 0 done, 1 the computation or writing failed, 2 bad input.";

QSize read_size(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)[xX](\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (w < kMinPicture || w > kMaxPicture || h < kMinPicture || h > kMaxPicture)
        throw InputError(QStringLiteral("--size: \"%1\" is not WIDTHxHEIGHT with sides from %2 to %3 pixels")
                             .arg(text)
                             .arg(kMinPicture)
                             .arg(kMaxPicture));
    return {w, h};
}

void read_range(const QString& text, PlotSettings& plot) {
    const QStringList ends = text.split(QLatin1Char(':'));
    bool fromOk = false, toOk = false;
    if (ends.size() == 2) {
        plot.from = ends[0].trimmed().toDouble(&fromOk);
        plot.to = ends[1].trimmed().toDouble(&toOk);
    }
    if (!fromOk || !toOk || !std::isfinite(plot.from) || !std::isfinite(plot.to) || plot.from == plot.to)
        throw InputError(
            QStringLiteral("--range: \"%1\" is not FROM:TO with two different numbers").arg(text));
    plot.hasRange = true;
}

AxisUnits read_units(const QString& text) {
    const QString units = text.trimmed().toLower();
    if (units == QLatin1String("ppm")) return AxisUnits::Ppm;
    if (units == QLatin1String("hz")) return AxisUnits::Hz;
    throw InputError(QStringLiteral("--units: \"%1\" is neither ppm nor hz").arg(text));
}

QString output_path(const QCommandLineParser& parser, const QString& name) {
    const QString path = parser.value(name);
    if (parser.isSet(name) && path.isEmpty())
        throw InputError(QStringLiteral("--%1: empty file name").arg(name));
    return path;
}

// Two outputs on one path would leave only the last; one on the input would destroy it.
void refuse_shared_paths(const SimOptions& options) {
    QStringList seen{QFileInfo(options.systemPath).absoluteFilePath()};
    for (const QString& path : {options.csvPath, options.jcampPath, options.pngPath, options.pdfPath}) {
        if (path.isEmpty()) continue;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (seen.contains(absolute))
            throw InputError(path + QStringLiteral(": named twice on the command line"));
        seen << absolute;
    }
}

}  // namespace

bool SimOptions::anyFile() const {
    return !csvPath.isEmpty() || !jcampPath.isEmpty() || !pngPath.isEmpty() || !pdfPath.isEmpty();
}

void describe_options(QCommandLineParser& parser) {
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("SYSTEM.json"), QStringLiteral("The spin-system file."));
    parser.addOptions({
        {QStringLiteral("csv"), QStringLiteral("Write the spectrum as CSV: x (see --units), intensity."),
         QStringLiteral("FILE")},
        {QStringLiteral("jcamp"), QStringLiteral("Write the spectrum as JCAMP-DX 5.01 (x in Hz)."),
         QStringLiteral("FILE")},
        {QStringLiteral("png"), QStringLiteral("Draw the plot into a PNG image."), QStringLiteral("FILE")},
        {QStringLiteral("pdf"), QStringLiteral("Draw the plot into a one-page PDF."), QStringLiteral("FILE")},
        {QStringLiteral("lines"), QStringLiteral("Print the table of transitions (the default output).")},
        {QStringLiteral("units"), QStringLiteral("Axis units of the CSV and the plot: ppm or hz."),
         QStringLiteral("UNITS"), QStringLiteral("ppm")},
        {QStringLiteral("size"), QStringLiteral("Size of the plot in pixels."), QStringLiteral("WxH"),
         QStringLiteral("1200x600")},
        {QStringLiteral("range"), QStringLiteral("Part of the axis to plot, in its units."),
         QStringLiteral("FROM:TO")},
    });
}

SimOptions read_options(const QCommandLineParser& parser) {
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        throw InputError(files.isEmpty()
                             ? QStringLiteral("no spin-system file given")
                             : QStringLiteral("one spin-system file expected, %1 given").arg(files.size()));
    SimOptions options;
    options.systemPath = files.first();
    options.csvPath = output_path(parser, QStringLiteral("csv"));
    options.jcampPath = output_path(parser, QStringLiteral("jcamp"));
    options.pngPath = output_path(parser, QStringLiteral("png"));
    options.pdfPath = output_path(parser, QStringLiteral("pdf"));
    options.lines = parser.isSet(QStringLiteral("lines"));
    options.units = read_units(parser.value(QStringLiteral("units")));
    options.plot.units = options.units;
    options.plot.size = read_size(parser.value(QStringLiteral("size")));
    if (parser.isSet(QStringLiteral("range")))
        read_range(parser.value(QStringLiteral("range")), options.plot);
    refuse_shared_paths(options);
    return options;
}

void check_outputs(const SimOptions& options) {
    for (const QString& path : {options.csvPath, options.jcampPath, options.pngPath, options.pdfPath})
        if (!path.isEmpty()) check_writable(path);
}

}  // namespace tessaly
