// The couplings whose sign a fit should try the other way. Internal to the
// fitting library.
//
// A first-order spectrum depends on |J| only; the relative signs of
// couplings show where partners are strongly coupled, |J| comparable to the
// difference of their frequencies: X coupled to an AB pair (J_AX against
// J_BX), 1H coupled to 19F nuclei whose F–F couplings are large. A coupling
// is a candidate when one of its groups is strongly coupled to a third
// group of the same nucleus (|J| > 0.1 |Δν|, Δν in Hz at that nucleus's
// frequency), or its own two groups are, and it is not small (|J| above the
// line width): flipping a coupling the lines cannot resolve changes nothing.
#ifndef TESSALY_FIT_SIGNFLIPS_H
#define TESSALY_FIT_SIGNFLIPS_H

#include <vector>

#include "fit/spinparameters.h"

namespace tessaly {

// Indices into `varied` of the couplings worth a restart with the other
// sign, the largest |J| first, at most `most`. `system` holds the values
// (the fitted point), lineWidth in Hz.
std::vector<int> sign_candidates(const SpinSystem& system, const std::vector<SpinParameter>& varied,
                                 const double* values, double lineWidth, int most);

}  // namespace tessaly

#endif
