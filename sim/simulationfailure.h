// What a user of tessaly-sim reads when the numerical library gives up on a
// spin system. The library's own messages name its internal routines
// ("tqli"), which tell a chemist nothing.
#ifndef TESSALY_SIM_SIMULATIONFAILURE_H
#define TESSALY_SIM_SIMULATIONFAILURE_H

#include <QString>

#include "quorvex/base/exceptions.h"

namespace tessaly {

// For the eigensolver's Failed: the eigenvalues could not be computed, and
// what to check. For any other exception of the library, which valid input
// cannot reach: an internal error to report.
QString simulation_failure_text(const quorvex::MatrixException& e);

}  // namespace tessaly

#endif
