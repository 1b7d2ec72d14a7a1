/*
 * Picks the user's text for a matrix library exception by its kind alone, so the library's own
 * message does not reach the user.
 */
#include "sim/simulationfailure.h"

#include <cstring>

namespace tessaly {

QString simulation_failure_text(const quorvex::MatrixException& e) {
    // Compares the characters, because equal kind names need not share one address.
    if (std::strcmp(e.kind, quorvex::Failed::kind_name) == 0)
        return QStringLiteral(
            "the eigenvalues of this spin system could not be computed (shifts or couplings too "
            "extreme for double precision?); check the values");
    return QStringLiteral(
        "the simulation stopped on an internal error; please report it together with the "
        "spin-system file");
}

}  // namespace tessaly
