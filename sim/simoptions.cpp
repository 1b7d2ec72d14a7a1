/*
 * Defines the command line of the simulation and of convert, and turns a parsed one into
 * SimOptions. describe_options registers the options with their help and defaults. read_options
 * then checks how they combine, reads their values and throws InputError for the first thing it
 * refuses. What depends on the spin system cannot be judged there, so check_range is called
 * separately once the system has been read. outputRequests() lists the requested files in a fixed
 * order that the rendering code relies on.
 */
#include "sim/simoptions.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <tuple>

#include "plot/plotview.h"
#include "sim/inputerror.h"
#include "sim/optionreader.h"
#include "sim/usertext.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

const char* const kUsage =
    "Without an output option the table of transitions is printed.\n"
    "Outputs go to regular files (through a symbolic link, to the file it leads to), or\n"
    "with FILE \"-\" for --csv and --jcamp to standard output; all are written or none.\n"
    "Exit status: 0 done, 1 the computation or writing failed (no file was changed),\n"
    "2 bad input (nothing was written).";

QString description() {
    // The size limit is kept in bytes, and shifting by 20 bits gives whole MiB: 1048576 becomes 1.
    // The usage text is appended after arg(), so it is not searched for place markers.
    return QStringLiteral(
               "Simulates the exact 1H NMR spectrum of a spin system, as the Tessaly window does,\n"
               "from a spin-system file (at most %1 MiB) such as\n"
               "  {\"frequency\": 500, \"lineWidth\": 1.0, \"pointsK\": 64, \"widthPpm\": 12,\n"
               "   \"spins\": [{\"label\": \"A\", \"shift\": 1.00}, {\"label\": \"B\", \"shift\": 1.10}],\n"
               "   \"couplings\": [{\"between\": [\"A\", \"B\"], \"J\": 10.0}]}\n"
               "(only \"spins\" is required). A spin may stand for a group of equivalent nuclei\n"
               "(\"count\": 3) or be another nucleus (\"nucleus\": \"19F\", weakly coupled); up to 64\n"
               "spins 1/2 in all. Beyond 16 (or a block of 1024 states) the molecule is simulated in\n"
               "weakly coupled clusters, each exact, with the error of each coupling between them\n"
               "estimated (--tolerance); --exact refuses that. The spectrum runs from 0 ppm up to\n"
               "widthPpm.\n")
               .arg(qulonglong(kMaxSpinSystemFileBytes >> 20)) +
           QString::fromLatin1(kUsage);
}

void read_molecule(const QCommandLineParser& parser, SimOptions& options) {
    options.molecule.method =
        parser.isSet(QStringLiteral("exact")) ? MoleculeMethod::Exact : MoleculeMethod::Auto;
    // Without the option toleranceHz keeps the default of MoleculeOptions; the 0.05 registered in
    // describe_options is not read here, because isSet() is false for a default.
    if (!parser.isSet(QStringLiteral("tolerance"))) return;
    if (options.molecule.method == MoleculeMethod::Exact)
        throw InputError(QStringLiteral("--tolerance and --exact exclude each other"));
    const QString text = parser.value(QStringLiteral("tolerance"));
    bool ok = false;
    options.molecule.toleranceHz = text.trimmed().toDouble(&ok);
    // Written as a negated >= so that NaN is refused too, which a test for < 0 would let through.
    // Infinity needs the check of its own. A tolerance of 0 is accepted, -0.1 is not.
    if (!ok || !(options.molecule.toleranceHz >= 0.0) || !std::isfinite(options.molecule.toleranceHz))
        throw InputError(
            QStringLiteral("--tolerance: %1 is not a number of Hz, at least 0").arg(quote_user_text(text)));
}

// One stream cannot carry two outputs.
void refuse_shared_stdout(const SimOptions& options) {
    QStringList users;
    if (options.csvPath == QLatin1String("-")) users << QStringLiteral("--csv -");
    if (options.jcampPath == QLatin1String("-")) users << QStringLiteral("--jcamp -");
    if (options.lines) users << QStringLiteral("--lines");
    if (options.lineList) users << QStringLiteral("--line-list");
    if (users.size() > 1) {
        // Taking the last name off leaves the others for the comma list, so a remaining size of 1
        // means two users. "--csv - --lines" reads "--csv - and --lines both ask for it"; with
        // "--jcamp -" as well it becomes "--csv -, --jcamp - and --lines all ask for it".
        const QString last = users.takeLast();
        throw InputError(QStringLiteral("standard output takes one output only, but %1 and %2 %3 ask for it")
                             .arg(users.join(QStringLiteral(", ")), last,
                                  users.size() == 1 ? QStringLiteral("both") : QStringLiteral("all")));
    }
}

}  // namespace

// A path of "-" counts as well, since only empty paths mean that an output was not asked for.
bool SimOptions::anyFile() const {
    return !csvPath.isEmpty() || !jcampPath.isEmpty() || !pngPath.isEmpty() || !svgPath.isEmpty() ||
           !pdfPath.isEmpty();
}

// Used by both needs_widgets and run_command, so the two understand a command line alike. An
// option added here also has to be considered in read_options: in the list of those that may not
// be repeated if it takes a value, and in the list that convert refuses if it does not apply
// there.
void describe_options(QCommandLineParser& parser) {
    parser.setApplicationDescription(description());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("SYSTEM.json"),
                                 QStringLiteral("The spin-system file; or \"convert FILE\" with --csv to "
                                                "write a measured spectrum as it is read."),
                                 QStringLiteral("SYSTEM.json | convert FILE"));
    // Entries without a value name are plain switches. Where a default is given, as for units and
    // size, value() returns it when the option is absent, so the readers below still get a text to
    // parse; isSet() stays false, so a default is never mistaken for a request.
    parser.addOptions({
        {QStringLiteral("csv"),
         QStringLiteral("Write the spectrum as CSV: x (see --units), intensity; - for standard output."),
         QStringLiteral("FILE")},
        {QStringLiteral("jcamp"),
         QStringLiteral("Write the spectrum as JCAMP-DX 5.01 (x in Hz); - for standard output."),
         QStringLiteral("FILE")},
        {QStringLiteral("png"), QStringLiteral("Draw the plot into a PNG image."), QStringLiteral("FILE")},
        {QStringLiteral("svg"), QStringLiteral("Draw the plot into an SVG drawing."), QStringLiteral("FILE")},
        {QStringLiteral("pdf"),
         QStringLiteral(
             "Draw the plot into a one-page PDF (A4 landscape, US Letter where the locale uses US units)."),
         QStringLiteral("FILE")},
        {QStringLiteral("lines"), QStringLiteral("Print the table of transitions (the default output).")},
        {QStringLiteral("line-list"),
         QStringLiteral("Print the lines as a chemist reads them: lines within a tenth of a point merged, "
                        "those below 0.1 % of the strongest left out, by decreasing shift, each with its "
                        "nearest group and, for single spins, the spin flip that carries it.")},
        {QStringLiteral("units"), QStringLiteral("Axis units of the CSV and the plot: ppm or hz."),
         QStringLiteral("UNITS"), QStringLiteral("ppm")},
        {QStringLiteral("size"), QStringLiteral("Size of the plot in pixels."), QStringLiteral("WxH"),
         QStringLiteral("1200x600")},
        {QStringLiteral("range"),
         QStringLiteral("Part of the axis to plot, in its units; at least 4 points wide."),
         QStringLiteral("FROM:TO")},
        {QStringLiteral("measured"),
         QStringLiteral(
             "A measured spectrum (JCAMP-DX, CSV/TSV, a Bruker folder or its 1r) to draw under "
             "the simulation, which is scaled to it; the CSV then holds both and their difference."),
         QStringLiteral("FILE")},
        {QStringLiteral("measured-units"),
         QStringLiteral("Units of the x column of a measured CSV whose header does not say: ppm or hz."),
         QStringLiteral("UNITS")},
        {QStringLiteral("observe"),
         QStringLiteral("Observe frequency of the measured spectrum, where its file does not give it."),
         QStringLiteral("MHz")},
        {QStringLiteral("block"),
         QStringLiteral("Which spectrum of a JCAMP-DX file holding several to read, from 1 (default: the "
                        "first NMR spectrum)."),
         QStringLiteral("N")},
        {QStringLiteral("tolerance"),
         QStringLiteral("Largest estimated line shift of a coupling taken to first order between weakly "
                        "coupled clusters, in Hz."),
         QStringLiteral("HZ"), QStringLiteral("0.05")},
        {QStringLiteral("exact"),
         QStringLiteral("Refuse a system that cannot be simulated exactly as one Hamiltonian.")},
        verbose_option(),
    });
}

// The number of files and the rules for convert come first, then the single values, and last the
// check on standard output, which needs the paths and switches already filled in.
SimOptions read_options(const QCommandLineParser& parser) {
    const QStringList files = parser.positionalArguments();
    SimOptions options;
    // The bare word is taken as the command, so a spin-system file of that name has to be given
    // with a folder, as "./convert".
    options.convert = !files.isEmpty() && files.first() == QLatin1String("convert");
    if (options.convert && files.size() != 2)
        throw InputError(QStringLiteral("convert takes one measured spectrum: convert FILE --csv OUT"));
    if (!options.convert && files.size() != 1)
        throw InputError(files.isEmpty()
                             ? QStringLiteral("no spin-system file given")
                             : QStringLiteral("one spin-system file expected, %1 given").arg(files.size()));
    // value() returns only the last of several, so a repeated option would otherwise lose the
    // earlier one without a word. The switches are left out, as giving one twice changes nothing.
    refuse_repeated(parser, {"csv", "jcamp", "png", "svg", "pdf", "units", "size", "range", "measured",
                             "measured-units", "observe", "block", "tolerance"});
    if (options.convert) {
        // The file to convert takes the place of a --measured file, so run_command loads both in
        // the same way; systemPath stays empty.
        options.measuredPath = files[1];
        for (const char* other :
             {"jcamp", "png", "svg", "pdf", "lines", "line-list", "range", "size", "measured"})
            if (parser.isSet(QString::fromLatin1(other)))
                throw InputError(QStringLiteral("convert writes CSV only; --%1 does not apply").arg(other));
        if (!parser.isSet(QStringLiteral("csv")))
            throw InputError(QStringLiteral("convert needs --csv FILE (- for standard output)"));
    } else {
        options.systemPath = files.first();
        // Empty when --measured is not given, which run_command takes as no measured spectrum.
        options.measuredPath = parser.value(QStringLiteral("measured"));
    }
    options.measuredRead = read_measured_options(parser);
    options.verbose = parser.isSet(verbose_option().names().front());
    read_molecule(parser, options);
    options.csvPath = output_path(parser, QStringLiteral("csv"));
    options.jcampPath = output_path(parser, QStringLiteral("jcamp"));
    options.pngPath = picture_path(parser, QStringLiteral("png"));
    options.svgPath = picture_path(parser, QStringLiteral("svg"));
    options.pdfPath = picture_path(parser, QStringLiteral("pdf"));
    options.lines = parser.isSet(QStringLiteral("lines"));
    options.lineList = parser.isSet(QStringLiteral("line-list"));
    options.units = read_units(QStringLiteral("units"), parser.value(QStringLiteral("units")));
    // The plot shares the units of the CSV, and --range is understood in them too: with --units
    // hz, 500:1000 means Hz. The regions of the plot stay empty here, so nothing is shaded and a
    // residual is drawn whole.
    options.plot.units = options.units;
    options.plot.size = read_size(QStringLiteral("size"), parser.value(QStringLiteral("size")));
    if (parser.isSet(QStringLiteral("range"))) {
        // The ends are kept in the order given, since what uses them accepts either; hasRange
        // tells a given range from the zeros that from and to start with.
        std::tie(options.plot.from, options.plot.to) =
            read_interval(QStringLiteral("range"), parser.value(QStringLiteral("range")));
        options.plot.hasRange = true;
    }
    refuse_shared_stdout(options);
    return options;
}

// An output that was not asked for leaves no gap: --csv and --pdf give two requests, in that
// order. The order is that of the array below, whatever the order on the command line, and
// render_outputs counts on it when it pairs targets with contents.
std::vector<OutputRequest> SimOptions::outputRequests() const {
    std::vector<OutputRequest> requests;
    const std::pair<const char*, const QString*> outputs[] = {
        {"csv", &csvPath}, {"jcamp", &jcampPath}, {"png", &pngPath}, {"svg", &svgPath}, {"pdf", &pdfPath}};
    for (const auto& [option, path] : outputs)
        if (!path->isEmpty()) requests.push_back({QString::fromLatin1(option), *path});
    return requests;
}

void check_range(const PlotSettings& plot, const Acquisition& acquisition) {
    if (!plot.hasRange) return;
    // The absolute value lets the range run either way, as 7:6 or 6:7.
    const double span = std::fabs(plot.to - plot.from);
    // The step is taken in the units of the plot, so the two widths can be compared. With a step
    // of 0.001 ppm and a minimum of 4 points the limit is 0.004 ppm: 2.000:2.003 is refused and
    // 2.000:2.010 passes.
    const double narrowest = PlotView::kMinSpanPoints * abscissa_step(acquisition, plot.units);
    if (span >= narrowest) return;
    // Repeats the ends with as many digits as are needed to tell them apart; six digits could show
    // a narrow range as two equal numbers.
    const auto shortest = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    const QString units = plot.units == AxisUnits::Hz ? QStringLiteral("Hz") : QStringLiteral("ppm");
    // The first arg() fills %1 to %4 in one go, including the second %4 for the units. The later
    // calls then fill %5 and %6, so their order matters.
    throw InputError(QStringLiteral("--range: %1:%2 spans %3 %4, narrower than %5 points of the spectrum "
                                    "(%6 %4); widen it")
                         .arg(shortest(plot.from), shortest(plot.to), QString::number(span, 'g', 6), units)
                         .arg(PlotView::kMinSpanPoints)
                         .arg(narrowest, 0, 'g', 6));
}

}  // namespace tessaly
