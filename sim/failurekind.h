// What a user of tessaly-sim reads when something fails, and with which exit
// status.
#ifndef TESSALY_SIM_FAILUREKIND_H
#define TESSALY_SIM_FAILUREKIND_H

#include <QString>

namespace tessaly {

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
