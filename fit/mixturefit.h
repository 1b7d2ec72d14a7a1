// Fitting a mixture (mixture.h) to a measured spectrum: every molecule's
// amount, and on request its shift offset, its line width and any of its
// shifts and couplings, by total line-shape least squares over the chosen
// regions.
//
// Method.
//  * Model: Σ_m c_m·a_m(θ) + b₀ + b₁·x, a_m the spectrum of molecule m at
//    amount 1 (its lines by molecule_lines, shaped as pseudo-Voigt lines of
//    its width and Gaussian share, evaluated at the measured points; a group
//    with its own shape keeps it), x the abscissa scaled to [−1, 1].
//  * Linear parameters (the c_m and the baseline) are solved exactly at every
//    evaluation, so that the solver (Ceres' Levenberg–Marquardt) moves only
//    the nonlinear θ: variable projection, mixturemodel.h.
//  * Offsets. A molecule's offset adds one value to all its 1H shifts; its
//    lines move together, so no line list is recomputed. Drifts of pH and
//    temperature move a compound by several Hz, more than its lines are
//    wide, where the least-squares surface is flat: when offsets or shifts
//    vary the fit first aligns them with every molecule's lines broadened to
//    kAlignWidthsHz in turn (offsets and shifts alone), then fits
//    everything asked.
//  * Amounts. The c_m are in intensity units. They are reported relative to
//    a reference molecule of known amount (amount_m = V·c_m/c_ref) or, with
//    none, scaled so that they add up to the start's amounts; each with its
//    standard error through the ratio's derivative from the covariance of
//    the linear parameters at the fitted θ (uncertainty.h: reduced χ², the
//    residual's correlation length): the positions and widths taken as
//    known, as a quantification against fixed templates has it. Where two
//    molecules' lines overlap and their positions vary, the error is then
//    somewhat low; the nonlinear parameters' errors come from the full
//    covariance of (θ, c). An amount is not bounded: a molecule absent from
//    the sample comes out near zero, on either side, and its offset, width
//    and shifts are then undetermined without that being a fault of the
//    fit (they are not counted against convergence when its amount lies
//    within three errors of 0).
//  * Two molecules whose spectra the regions cannot tell apart (one compound
//    given twice) share what they explain; their amounts are then named as
//    undetermined and the fit does not count as converged.
//
// Everything runs on the calling thread. Input faults throw FitError.
#ifndef TESSALY_FIT_MIXTUREFIT_H
#define TESSALY_FIT_MIXTUREFIT_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/fit.h"
#include "measured/measured_spectrum.h"
#include "simulation/mixture.h"

namespace tessaly {

inline constexpr double kAlignWidthsHz[] = {8.0, 3.0};

struct MixtureReference {
    std::string label;  // a molecule's
    double amount;      // its known amount, finite and above 0
};

// Parameters are named "offset:LABEL" (ppm added to every 1H shift of the
// molecule), "width:LABEL" (its line width, Hz), "LABEL:A" (the shift of its
// group A) and "LABEL:A-B" (a coupling the molecule has). Amounts always vary.
struct MixtureFitRequest {
    Mixture start;
    MeasuredSpectrum data;  // hz ascending; its observeMHz, when given, is the molecules' frequency
    std::vector<std::pair<double, double>> regionsPpm;  // empty: the whole spectrum
    std::vector<std::string> vary;
    std::optional<MixtureReference> reference;
};

struct MixtureFitResult {
    Mixture fitted;  // the start with the fitted values, amounts and amountError
    // The varied parameters in order of naming, then "amount:LABEL" of every molecule.
    std::vector<FittedParameter> parameters;
    double residualPercent = 0.0;  // 100·‖y − model‖ / ‖y‖ over the points compared
    int iterations = 0;
    bool converged = false;
    std::vector<std::string> reasons;  // why the result is not to be trusted
    std::string message;               // "cancelled", the reasons joined, or the solver's report
    std::vector<std::string> undetermined;
    std::vector<double> modelHz, model;  // the fitted model at the points compared
};

// Throws FitError for: data empty or not ascending; a region outside the
// data or holding no point; a name of `vary` that names no molecule, group
// or coupling (saying which); a reference that names no molecule or an
// amount not above 0; a data frequency more than 1e-4 away from the
// mixture's; a mixture whose lines all fall outside the regions; a
// reference whose fitted coefficient is 0 (no line in the regions), or,
// without one, amounts that add up to 0.
MixtureFitResult fit_mixture(const MixtureFitRequest& request, const FitProgress* progress = nullptr);

}  // namespace tessaly

#endif
