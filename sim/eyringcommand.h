// `tessaly-sim eyring RATES.csv [--png FILE] [--size WxH]`: activation
// parameters from exchange rates measured at several temperatures. Reads rows
// "temperature (K),rate (1/s)[,standard error of the rate]" (exchange/eyring.h),
// fits the Eyring line (weighted when the errors are given) and prints ΔH‡,
// ΔS‡ and ΔG‡ at 298.15 K with their standard errors. --png draws ln(k/T)
// against 1/T with the fitted line.
#ifndef TESSALY_SIM_EYRINGCOMMAND_H
#define TESSALY_SIM_EYRINGCOMMAND_H

#include <QStringList>
#include <QTextStream>

namespace tessaly {

// Whether `arguments` (the program name first) ask for the eyring command.
bool is_eyring_command(const QStringList& arguments);

// Runs the eyring command. Exit 0 when done; 1 when a write failed; 2 for bad
// input (a rate table the reader or the fit refuses, bad options), with
// nothing written. The parameters go to standard output, messages to err.
// Needs a QApplication when --png is given.
int run_eyring_command(const QStringList& arguments, QTextStream& err);

}  // namespace tessaly

#endif
