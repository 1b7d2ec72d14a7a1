// The command line of tessaly-sim: what to read, what to write, how to draw.
#ifndef TESSALY_SIM_SIMOPTIONS_H
#define TESSALY_SIM_SIMOPTIONS_H

#include <QCommandLineParser>
#include <QString>

#include "sim/plotexport.h"
#include "sim/simulationrun.h"

namespace tessaly {

struct SimOptions {
    QString systemPath;
    QString csvPath;  // empty: not asked for
    QString jcampPath;
    QString pngPath;
    QString pdfPath;
    bool lines = false;
    AxisUnits units = AxisUnits::Ppm;  // of the CSV abscissa and the plot axis
    PlotSettings plot;

    bool anyFile() const;
    // The line table goes to stdout when asked for, or when nothing else is.
    bool printsLines() const { return lines || !anyFile(); }
};

// Declares the options, the positional argument and the help text.
void describe_options(QCommandLineParser& parser);

// The options of a parsed command line. Throws InputError for a missing or
// extra file argument, a bad --units, --size or --range value, or one file
// named twice (the spin-system file included).
SimOptions read_options(const QCommandLineParser& parser);

// Throws InputError for the first output file that cannot be written.
void check_outputs(const SimOptions& options);

}  // namespace tessaly

#endif
