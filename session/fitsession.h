// A fit as both programs run it: the request built from a spin system and a
// measured spectrum (the system moved to the spectrum's frequency when they
// name the same instrument), the one line model both fit with, and the
// report worded once.
#ifndef TESSALY_SESSION_FITSESSION_H
#define TESSALY_SESSION_FITSESSION_H

#include <string>
#include <vector>

#include "exchange/exchangefit.h"
#include "fit/fit.h"
#include "measured/measured_spectrum.h"

namespace tessaly {

// A request to fit `start` to `measured` with the library's defaults, its
// frequency matched to the spectrum's (see at_measured_frequency; *note says
// when it was). Throws FrequencyMismatchError.
FitRequest fit_request(const SpinSystem& start, const MeasuredSpectrum& measured,
                       std::string* note = nullptr);

// The fit both programs run. When the block path can take the system
// (every varied coupling counted as present), fit_spin_system_analytic: the
// block path's lines with their analytic derivatives. Otherwise
// fit_spin_system with molecule_stamped_lines at its default tolerance
// (weakly coupled clusters, up to limits::kMaxSpinEquivalents spins ½), whose
// partition is recomputed each time and so follows the moving shifts. The
// block path's limits depend on the groups and the couplings present, not
// on their values. Throws what fit_spin_system and the line model throw
// (SimulationLimitError beyond kMaxSpinEquivalents).
FitResult run_fit(const FitRequest& request, const FitProgress* progress = nullptr);

// model_spectrum with the line model run_fit fits with: for a fitted system
// read back from its file, with the result's scale and baseline, the fit's
// own model (FitResult::model at FitResult::modelHz).
std::vector<double> fit_model_spectrum(const SpinSystem& system, const std::vector<double>& hz, double scale,
                                       double offset, double slope);

// The table of start, fitted value and standard error, one line per
// parameter (a group's own line shape as "width:LABEL", "gauss:LABEL")
// after a header, then a comment line with the residual, the iterations,
// the time and the verdict.
std::string fit_report_table(const FitResult& result);

// result.fitted with what the fit found, to be written with it: the finite
// standard error of each fitted shift and coupling (a tie's on each member;
// an undetermined one, +∞, is left out) and the record of the fit (the
// request's regions, or the measured spectrum's span when it gave none; the
// loss, width and Gaussian share found; the residual; the verdict; the time
// of this call in UTC).
SpinSystem fitted_system_with_record(const FitResult& result, const FitRequest& request);

// The same for a system under exchange: each species' shifts and couplings
// with their errors ("SPECIES:A" names its own in a file of species), every
// species with the record; each fitted rate and population with its
// finite error (a population's on both species).
ExchangeSystem fitted_exchange_with_record(const ExchangeFitResult& result, const FitRequest& request);

// The names of a comma-separated list ("A, A-B"), trimmed, empty ones
// dropped: how both programs read what varies, is fixed or is tied.
std::vector<std::string> fit_names(const std::string& list);

// The one grammar of what a fit varies and holds, both programs' (tessaly-sim's
// --vary and --fix, the window's Fit dialog): in `vary`, "width:LABEL" and
// "gauss:LABEL" are a group's own line width and Gaussian share (beside the
// shifts and couplings that vary anyway), any other name is a shift, a
// coupling or an exchange quantity; in `fix`, "width" holds the line width
// and "gauss" the Gaussian share (every group's too with a shape per group),
// any other name is held as FitRequest::fix says. Sets request.vary, fix,
// varyWidth, varyGaussianShare, fitWidth and fitGaussianShare; names are
// checked by the fit.
void apply_fit_names(FitRequest& request, const std::vector<std::string>& vary,
                     const std::vector<std::string>& fix);

// One sentence: converged or why not, and the residual.
std::string fit_verdict(const FitResult& result);

}  // namespace tessaly

#endif
