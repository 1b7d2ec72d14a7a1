// A mixture fit as both programs (and the Python module) run it: the request
// from a mixture and a measured spectrum (the nominal frequency matched as
// for one system), the reference "LABEL=VALUE" read, and the report's table.
#ifndef TESSALY_SESSION_MIXTUREFITSESSION_H
#define TESSALY_SESSION_MIXTUREFITSESSION_H

#include <stdexcept>
#include <string>

#include "fit/mixturefit.h"
#include "measured/measured_spectrum.h"
#include "simulation/mixture.h"

namespace tessaly {

// A reference that is not LABEL=VALUE with VALUE a number above 0.
class MixtureReferenceError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// "DSS=0.5": the label before the last '=', the amount after it.
MixtureReference parse_mixture_reference(const std::string& text);

// The request for `start` against `measured`, the mixture at the measured
// frequency (at_measured_frequency's rule; *note says when a nominal one
// was replaced). Throws FrequencyMismatchError (measuredopen.h).
MixtureFitRequest mixture_fit_request(const Mixture& start, const MeasuredSpectrum& measured, std::string* note);

// One row per parameter (start, fitted, standard error), the amounts last,
// a line saying what the amounts are relative to, and the verdict.
std::string mixture_fit_report(const MixtureFitRequest& request, const MixtureFitResult& result);

}  // namespace tessaly

#endif
