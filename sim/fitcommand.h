// `tessaly-sim fit SYSTEM.json --measured FILE [--region FROM:TO]... [--vary
// LIST] [--fix LIST] [--tie LIST]... --out FITTED.json [--png PICTURE]`:
// fits the system's shifts, couplings and line width (under exchange, with
// its exchange spectrum, and its rates and populations too) to a measured
// spectrum, prints the table of start, fitted value and standard error, and
// writes the fitted system in the same file format (labels, groups and
// exchange kept).
#ifndef TESSALY_SIM_FITCOMMAND_H
#define TESSALY_SIM_FITCOMMAND_H

#include <QStringList>
#include <QTextStream>
#include <atomic>

namespace tessaly {

// Whether `arguments` (the program name first) ask for the fit command.
bool is_fit_command(const QStringList& arguments);

// Runs the fit command. Exit 0 when the fit converged, 1 when it did not or
// was cancelled through *cancel (the best point found is still written, with
// a warning) or a write failed, 2 for bad input (nothing written). The table
// goes to standard output, or to err when the fitted system does (--out -);
// messages go to err.
int run_fit_command(const QStringList& arguments, QTextStream& err, const std::atomic<bool>* cancel);

}  // namespace tessaly

#endif
