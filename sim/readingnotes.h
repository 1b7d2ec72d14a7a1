// What a measured file's reader accepted leniently or left unread, told on
// standard error so that nothing is taken silently: a spectrum chosen among
// several (and how to choose another), extra CSV columns, renamed JCAMP-DX
// variables, a step that disagrees, a replaced observe frequency.
#ifndef TESSALY_SIM_READINGNOTES_H
#define TESSALY_SIM_READINGNOTES_H

#include <QString>
#include <QTextStream>

#include "measured/measured_spectrum.h"

namespace tessaly {

// One line per note: "tessaly-sim: note: FILE: NOTE"; the file quoted.
// `verbose` (--verbose) adds the details that every such file has.
void report_reading_notes(QTextStream& err, const QString& path, const MeasuredSpectrum& measured,
                          bool verbose);

}  // namespace tessaly

#endif
