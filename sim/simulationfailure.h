// What a user of tessaly-sim reads when something fails, and with which exit
// status. The library's own messages name its internal routines ("tqli"),
// which tell a chemist nothing.
#ifndef TESSALY_SIM_SIMULATIONFAILURE_H
#define TESSALY_SIM_SIMULATIONFAILURE_H

#include <QString>

#include "quorvex/base/exceptions.h"

namespace tessaly {

// For the eigensolver's Failed: the eigenvalues could not be computed, and
// what to check. For any other exception of the library, which valid input
// cannot reach: an internal error to report.
QString simulation_failure_text(const quorvex::MatrixException& e);

// A failure as every command reports it: bad input (kExitBadInput, nothing
// written) or a computation or write that failed (kExitFailed: memory, a
// numerical breakdown, a full disk). The kind follows the exception's type,
// never its text.
struct Failure {
    int exitCode;
    QString text;  // without the program's name
};

// The exception being handled; call only inside a catch block. Input: the
// readers' and rules' errors (InputError, SpinSystemFileError,
// SpinSystemError, MoleculeOptionsError, MeasuredOpenError,
// FrequencyMismatchError, FitError, EyringError).
// Computation: std::bad_alloc, the library's MatrixException, a
// SimulationLimitError met while computing, WriteError, and anything else
// (an internal error, named as such).
Failure current_failure();

}  // namespace tessaly

#endif
