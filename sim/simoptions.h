// The command line of tessaly-sim: what to read, what to write, how to draw.
#ifndef TESSALY_SIM_SIMOPTIONS_H
#define TESSALY_SIM_SIMOPTIONS_H

#include <QCommandLineParser>
#include <QString>
#include <utility>
#include <vector>

#include "measured/measured_spectrum.h"
#include "sim/outputpaths.h"
#include "sim/plotexport.h"
#include "session/simulationrun.h"

namespace tessaly {

struct SimOptions {
    // `tessaly-sim convert FILE --csv OUT`: the measured spectrum as read, no simulation.
    bool convert = false;
    QString systemPath;  // empty when converting
    // A measured spectrum to draw under the simulation and to scale it to.
    QString measuredPath;
    ReadOptions measuredRead;  // --measured-units and --observe
    bool verbose = false;      // the measured file's details too
    QString csvPath;                         // empty: not asked for; "-": standard output
    QString jcampPath;
    QString pngPath;
    QString svgPath;
    QString pdfPath;
    bool lines = false;
    bool lineList = false;             // the chemist's list (simulation/linelist.h)
    AxisUnits units = AxisUnits::Ppm;  // of the CSV abscissa and the plot axis
    PlotSettings plot;
    MoleculeOptions molecule;  // --tolerance, --exact

    bool anyFile() const;
    // The line table goes to stdout when asked for, or when nothing else is.
    bool printsLines() const { return lines || (!anyFile() && !lineList); }
    // The files asked for, in the order csv, jcamp, png, svg, pdf.
    std::vector<OutputRequest> outputRequests() const;
};

// Declares the options, the positional argument and the help text.
void describe_options(QCommandLineParser& parser);

// The options of a parsed command line. Throws InputError for a missing or
// extra file argument, a convert without exactly --csv (and --units), bad
// --measured-units, --observe or --tolerance values, --tolerance with --exact, an option with one value given
// more than once, a bad
// --units, --size or --range value, a picture asked for on standard output,
// or standard output asked for twice (--csv -, --jcamp -, --lines, --line-list).
SimOptions read_options(const QCommandLineParser& parser);

// Throws InputError for a --range narrower than PlotView::kMinSpanPoints
// points of the spectrum of acquisition: the plot would show no more, and the
// window cannot be zoomed that far either.
void check_range(const PlotSettings& plot, const Acquisition& acquisition);

}  // namespace tessaly

#endif
