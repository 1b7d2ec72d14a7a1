// tessaly-sim as a function: parse the command line, read the spin system,
// check every output, simulate, then write all files at once.
#ifndef TESSALY_SIM_SIMCOMMAND_H
#define TESSALY_SIM_SIMCOMMAND_H

#include <QStringList>
#include <QTextStream>

namespace tessaly {

// Exit status of run_command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;    // the computation or a write failed
constexpr int kExitBadInput = 2;  // nothing was written

// Whether `arguments` ask for a picture, which needs a QApplication rather
// than a QCoreApplication. Unparsable arguments need none.
bool needs_widgets(const QStringList& arguments);

// Runs the command `arguments` (the program name first). The line table and
// help go to `out`, messages to `err`. Needs a QApplication when a picture
// is asked for.
int run_command(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace tessaly

#endif
