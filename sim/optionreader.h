// The forms of option values every tessaly-sim command takes, read by one set
// of rules: picture sizes, FROM:TO ranges, axis units, a measured file's
// units and frequency, output paths, and options given once only. Each
// refusal is an InputError naming the option and quoting what was typed.
#ifndef TESSALY_SIM_OPTIONREADER_H
#define TESSALY_SIM_OPTIONREADER_H

#include <QCommandLineParser>
#include <QSize>
#include <QString>
#include <initializer_list>
#include <utility>

#include "measured/measured_spectrum.h"
#include "simulation/acquisition.h"

namespace tessaly {

// Exit status of every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;    // the computation or a write failed, or a fit did not converge
constexpr int kExitBadInput = 2;  // nothing was written

// WIDTHxHEIGHT (or X), each side from 16 to 10000 pixels.
QSize read_size(const QString& option, const QString& text);

// FROM:TO, two different finite numbers whose difference is finite too.
std::pair<double, double> read_interval(const QString& option, const QString& text);

// ppm or hz, in any case.
AxisUnits read_units(const QString& option, const QString& text);

// --measured-units, --block and --observe, where given.
ReadOptions read_measured_options(const QCommandLineParser& parser);

// --verbose: the measured file's normal details besides its notes.
QCommandLineOption verbose_option();

// Refuses any of `options` given more than once: QCommandLineParser would
// silently keep the last.
void refuse_repeated(const QCommandLineParser& parser, std::initializer_list<const char*> options);

// The value of an output option; an empty name is refused.
QString output_path(const QCommandLineParser& parser, const QString& name);

// As output_path, and "-" is refused: a picture cannot go to a terminal.
QString picture_path(const QCommandLineParser& parser, const QString& name);

}  // namespace tessaly

#endif
