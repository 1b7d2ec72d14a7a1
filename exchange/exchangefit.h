// Fitting a spin system under exchange to a measured spectrum: the fit of
// fit.h (stages, loss, standard errors, verdict, cancellation, progress;
// fit_model) with the exchange spectrum (exchangespectrum.h) as its model in
// place of line lists.
//
// Parameters, named as in FitRequest:
//  * shifts and couplings as for a plain system ("A", "A-B"); in a file with
//    species, each species' own, named "SPECIES:A", "SPECIES:A-B" (the
//    species' label first), ties within one species;
//  * "rate:LABEL": the rate of process LABEL. The solver works on ln k: rates
//    are positive and a fit may have to cross decades from slow to fast
//    exchange, where a step in k that suits one end is useless at the other.
//    The value and standard error reported are of k itself (σ_k = k·σ_ln k),
//    within [1e-3, limits::kMaxExchangeRate] s⁻¹;
//  * "population:LABEL": the population of species LABEL, for a system of two
//    species only; the other species takes 1 − p, so the sum stays 1. With
//    three or more species the split of the remainder is not defined by one
//    number, and the fit refuses rather than choose one.
// Empty `vary` means every shift and coupling (of every species) and every
// rate that starts above 0; populations vary only when named. The line width
// varies as for a plain system; the exchange spectrum is Lorentzian, so the
// Gaussian share is 0 and is not fitted.
//
// Model. The absorption-mode exchange spectrum, Re Σ_k c_k/(i·2π·ν − λ_k),
// evaluated at the measured abscissa itself, times the scale, plus the
// sloped baseline. A broadened stage compares the measured spectrum
// convolved with a Gaussian (stagedata.h); the model is convolved by the
// same discrete sum over the measured points, so both see one operator.
// Rates and populations are held at the broadened stages: a blurred
// spectrum's widths say little about them.
//
// Derivatives. Finite differences of the spectrum (forward while iterating,
// central for the standard errors), one spectrum per varied parameter: the
// modes come from a non-symmetric eigenproblem whose analytic derivatives
// would need the left and right eigenvectors of every block and fail at
// exceptional points, while the spectrum itself is smooth in every
// parameter. Steps: 1e-3 Hz of a shift (in Hz) or coupling, 1e-4 of the
// line width relative, 1e-4 of ln k, 1e-5 of a population; the truncation
// error is ~ step/line width relative, the rounding ~ ε·κ(V)²/step.
//
// Everything runs on the calling thread. Throws FitError for a name that
// names nothing (naming it), a population of a one-species system or of a
// system of more than two, both populations of two species named, a varied
// rate that starts at 0, a group's own line shape asked for (varyWidth,
// varyGaussianShare, shapePerGroup: the exchange spectrum has one width),
// and everything fit_spin_system throws for its input; the exchange
// calculation's own exceptions pass through.
#ifndef TESSALY_EXCHANGE_EXCHANGEFIT_H
#define TESSALY_EXCHANGE_EXCHANGEFIT_H

#include <string>

#include "exchange/exchangesystem.h"
#include "fit/fit.h"

namespace tessaly {

namespace limits {
inline constexpr double kSlowestFittedRate = 1e-3;  // s⁻¹: a lifetime far beyond any line's
}

// The names of a process's rate and a species' population as parameters.
std::string rate_parameter(const std::string& processLabel);
std::string population_parameter(const std::string& speciesLabel);

struct ExchangeFitResult {
    FitResult fit;          // fit.fitted: the first species' system
    ExchangeSystem fitted;  // start with the fitted values, every species at the fitted line width
};

// Fits `start` to request.data. request.start gives the settings of every
// species (frequency, line width as start); request.vary, fix and ties are
// named as above; request.fitGaussianShare is ignored (never fitted).
ExchangeFitResult fit_exchange_system(const ExchangeSystem& start, const FitRequest& request,
                                      const FitProgress* progress = nullptr);

}  // namespace tessaly

#endif
