// What a user of tessaly-sim or the Python module reads when the numerical
// library gives up on a spin system. The library's own messages name its
// internal routines ("tqli"), which tell a chemist nothing.
#ifndef TESSALY_SESSION_SIMULATIONFAILURE_H
#define TESSALY_SESSION_SIMULATIONFAILURE_H

#include <string>

#include "quorvex/base/exceptions.h"

namespace tessaly {

// For the eigensolver's Failed: the eigenvalues could not be computed, and
// what to check. For any other exception of the library, which valid input
// cannot reach: an internal error to report.
std::string simulation_failure_text(const quorvex::MatrixException& e);

}  // namespace tessaly

#endif
