/*
 * Picks one of two fixed messages by comparing the characters of the exception's kind, not its
 * pointer; the library's own text is not passed on.
 */
#include "session/simulationfailure.h"

#include <cstring>

namespace tessaly {

std::string simulation_failure_text(const quorvex::MatrixException& e) {
    if (std::strcmp(e.kind, quorvex::Failed::kind_name) == 0)
        return "the eigenvalues of this spin system could not be computed (shifts or couplings too "
               "extreme for double precision?); check the values";
    return "the simulation stopped on an internal error; please report it together with the "
           "spin-system file";
}

}  // namespace tessaly
