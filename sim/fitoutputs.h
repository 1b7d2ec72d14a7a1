// The end of every fit command: the fitted file (and picture) written, the
// report's table printed (to standard error when the file goes to standard
// output, which then holds the file alone), and the exit status the fit's
// verdict gives.
#ifndef TESSALY_SIM_FITOUTPUTS_H
#define TESSALY_SIM_FITOUTPUTS_H

#include <QByteArray>
#include <QTextStream>
#include <string>
#include <vector>

#include "sim/outputfiles.h"

namespace tessaly {

// Writes `files` (the fitted file first) and `table`. Returns kExitFailed
// after a failed write, else kExitDone when converged, else kExitFailed
// with a warning quoting `message`.
int finish_fit(const std::vector<OutputFile>& files, const QByteArray& table, bool converged,
               const std::string& message, QTextStream& err);

}  // namespace tessaly

#endif
