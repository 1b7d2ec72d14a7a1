// tessaly-sim as a function: parse the command line, read the spin system,
// check every output, simulate, then write all outputs at once.
#ifndef TESSALY_SIM_SIMCOMMAND_H
#define TESSALY_SIM_SIMCOMMAND_H

#include <QStringList>
#include <QTextStream>

#include "sim/optionreader.h"  // the exit codes

namespace tessaly {

// Whether `arguments` ask for a picture, which needs a QApplication rather
// than a QCoreApplication. Unparsable arguments need none.
bool needs_widgets(const QStringList& arguments);

// Runs the command `arguments` (the program name first). The line table,
// help and any output named "-" go to standard output, written and checked
// there; messages go to `err`. Needs a QApplication when a picture is asked
// for.
int run_command(const QStringList& arguments, QTextStream& err);

}  // namespace tessaly

#endif
