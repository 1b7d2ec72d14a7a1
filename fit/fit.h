// Fitting a spin system to a measured spectrum by total line-shape least
// squares: the shifts and couplings chosen to vary, one line width (with an
// optional Gaussian share) and the widths and shares of groups that have
// their own, an intensity scale and a sloped baseline are adjusted until the
// simulated spectrum matches the measured one over the chosen regions.
//
// The method, in brief:
//  * Model. Every line of the system is a pseudo-Voigt of full width w at half
//    height, (1 − η)·Lorentzian + η·Gaussian, of peak height scale·a (a the
//    line's stamped height), evaluated directly at the measured abscissa
//    points within 50 widths of it (no even spacing assumed), plus
//    offset + slope·hz. A line takes w and η of the observed group nearest
//    to it (grouplineshapes.h): the group's own where it has or fits them,
//    else the system's; each own width and share is a parameter as the
//    system's are, with the same analytic derivatives, bounds and stages.
//  * Linear parameters. Scale, offset and slope are ordinary parameters of the
//    solver, started by linear least squares at the start of every stage.
//  * Derivatives. The line list depends on the spin parameters through the
//    eigenproblem. With a LineModel (fit_spin_system) its derivatives are
//    finite differences of the line list (LineDerivatives: forward while
//    iterating, central for the standard errors), one line list per
//    parameter. With the block path's own eigenvectors
//    (fit_spin_system_analytic) they are analytic: Hellmann–Feynman for the
//    positions, first-order perturbation of the eigenvectors for the heights,
//    degenerate levels merged (simulation/linegradients.h), exact to
//    rounding, for the steps and the standard errors alike, from one
//    diagonalisation per evaluation. Either is chained with the analytic
//    derivatives of the line shape with respect to line position, height,
//    width and η.
//  * Wide basin. The fit runs first on copies of both spectra broadened by a
//    Gaussian of FWHM W (the measured one by discrete convolution, the model
//    by the Voigt profile of its lines after Thompson, Cox & Hastings, J.
//    Appl. Cryst. 20 (1987) 79), narrowing W in stages down to 0, so that a
//    start some multiplet widths off still reaches the right minimum. While
//    W exceeds twice a coupling (at least 2 Hz) or the line width, that
//    parameter is held; the others are held near their value at the stage's
//    start by a normal prior of width W.
//  * Shares. The Gaussian shares (the system's and groups' own) are held at
//    their start in every broadened stage and freed only on the measured
//    spectrum itself: a stage's Gaussian broadening and the lines' own
//    Gaussian share trade against each other, and a share freed early takes
//    up what a wrong coupling, shift or width leaves (real serine in the
//    amino-acid mixture went to η = 0.92 at 56 % residual from a start
//    0.01 ppm off; held, it reaches 7 %). When the signs are explored (a
//    fit that did not reach the noise, below), the plan is rerun and every
//    restart runs with the last stage twice, first with the shares held,
//    then freed: a flipped start's spin parameters then settle before the
//    share may widen the lines over them (an H–F3 system with one flip went
//    to η = 1, width ×3, otherwise). A fit that reaches the noise at once
//    keeps the single last stage, the cheaper path.
//  * Loss. Least squares by default. A robust loss (Cauchy or Huber, scaled
//    to the noise of the measured spectrum, median absolute difference of
//    neighbouring points, but at a stage never below its starting misfit, so
//    that the loss tightens as the fit closes in: graduated non-convexity)
//    is used when the request asks for one, or when the least-squares
//    minimum leaves signal the model cannot explain: few points far beyond
//    the noise where the system has no line (the rule is stated in
//    robustchoice.h). The fit is then repeated from the start with a Cauchy
//    loss, and the result says so (loss, lossReason). A last robust stage that began at more than
//    twice the noise's scale is repeated at the noise's own.
//  * Couplings that start at 0. A weak coupling splits lines by ±J/2, so
//    the spectrum is even in J and its derivative vanishes at 0: a varied
//    coupling that starts at 0 starts at a quarter of the line width instead,
//    where the slope is there and the sign does not matter.
//  * Signs. Where partners are strongly coupled the spectrum depends on the
//    relative signs of couplings (X coupled to an AB pair, 1H coupled to 19F
//    nuclei with large F–F couplings), and a fit keeps the signs it starts
//    with. After a fit whose residual per point is above four times the
//    noise's variance (a fit down to the noise leaves nothing a sign could
//    explain) and above 10 % of the signal (a real spectrum's line shape
//    alone leaves 1-8 %; each restart is a whole fit, and on real data they
//    were most of a fit's time), each coupling that touches a strongly coupled group
//    (signflips.h; at most four, the largest first) is flipped in turn in
//    the start (with the flips kept so far) and the whole fit rerun; a flip
//    that lowers the cost significantly (Δχ² > 25) is kept, and the search
//    goes on from it. So a start with every sign positive reaches the right
//    relative signs; the overall sign of all couplings is never determined
//    by a spectrum.
//  * Verdict. converged is true only when the solver converged and the
//    model explains the data: the intensity scale is positive, the residual
//    is at most 20 % of the signal above the fitted baseline over the
//    regions (what a right model leaves over real lines is its line shape's
//    error and the noise, 1-8 % on real 600 MHz spectra; a multiplet left
//    unexplained is more: verdict.h), the fit did not end above its start's
//    residual, no spin parameter and no width sits at a bound, and every
//    varied quantity is determined. Each failed condition is a sentence in
//    `reasons`; an unexplained residual names the region that holds most of
//    it and what to try. A Gaussian share of 0 or 1 is a pure line shape,
//    not a pinned parameter.
//  * Never worse than the start. A fit whose end has a larger residual
//    (least squares over the regions) than its own start keeps the start
//    and says so: no path of stages, restarts and losses may hand back less
//    than the user gave it.
//  * Uncertainties. From the Jacobian at the minimum (central line
//    derivatives), scaled by the reduced χ² of the residual and by its
//    correlation length in points (oversampled or structured residuals
//    carry fewer independent points than they have); see uncertainty.h.
//    Pairs correlated beyond |r| = 0.9 are listed, and combinations the
//    spectrum does not determine are named in words with their remedy
//    (their errors are +∞, never NaN).
//
// The same fit runs on a model that computes its spectrum itself, as the
// exchange spectrum does: fit_model and the FitModel seam, fitmodel.h.
//
// Everything is done on the calling thread; the progress callback is called
// there too. Ceres' own log (glog) is turned down to fatal messages on the
// first fit, so that nothing of it reaches a terminal. Every failure of the input throws FitError with text a
// user can act on; the line model's own exceptions pass through.
#ifndef TESSALY_FIT_FIT_H
#define TESSALY_FIT_FIT_H

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fit/fiterror.h"
#include "measured/measured_spectrum.h"
#include "simulation/linestamper.h"
#include "simulation/spinsystem.h"

namespace tessaly {

// The stamped height and the frequency in Hz of every line of `system`, at
// system.settings.frequency. Called many times per fit, always from the
// fitting thread.
using LineModel = std::function<std::vector<StampedLine>(const SpinSystem&)>;

enum class Loss { None, Cauchy, Huber };

// What to fit. Parameters are named by group label ("A", "CH3": its shift) or
// by two labels joined with '-' ("A-B": their coupling, in either order).
//  * vary: the parameters to fit; empty means every shift of an observed group
//    and every coupling present in `start`. A coupling absent from `start`
//    is 0 and is fitted only when named here or in a tie.
//  * fix: removed from what varies.
//  * ties: each list of names (all shifts or all couplings) becomes one
//    parameter, started at its first member's value; it varies unless a
//    member is fixed.
//  * regionsPpm: the ranges compared, each inside the measured spectrum, in
//    either order; empty means the whole spectrum. A region sees a shift
//    when it holds one of its group's lines above the line table's cut (so a
//    multiplet whose centre lies between the narrow regions around its lines
//    is fitted); a varied shift is bounded to the span of the regions that
//    see it and its start (spinparameters.h). By default a shift no region
//    sees is held at its start and named in FitResult::heldOutside.
//  * broadeningHz: the Gaussian FWHM of each stage, ending with 0; empty
//    chooses them from the start (see fit_spin_system).
//  * loss: the loss asked for; None is least squares, turned robust when
//    the data demand it unless robustWhenNeeded is false.
//  * exploreSigns: the restarts with flipped couplings described above.
struct FitRequest {
    SpinSystem start;
    MeasuredSpectrum data;  // hz strictly ascending; ppm is not read; an empty nucleus is the observed one
    std::vector<std::pair<double, double>> regionsPpm;
    std::vector<std::string> vary;
    std::vector<std::string> fix;
    std::vector<std::vector<std::string>> ties;
    bool fitWidth = true;          // else start.settings.lineWidth stays
    bool fitGaussianShare = true;  // else gaussianShare stays
    double gaussianShare = 0.0;    // η of the pseudo-Voigt, start value, in [0, 1]
    // Line shapes of groups' own (shapeparameters.h): the labels of observed
    // groups whose width, and whose Gaussian share, vary apart from the
    // system's, started at the group's own value or the system's. With
    // shapePerGroup every observed group has both (the width varying when
    // fitWidth, the share when fitGaussianShare) and the system's own are
    // used by no line and stay. A group's own value in `start` that is not
    // named stays as it is.
    std::vector<std::string> varyWidth;
    std::vector<std::string> varyGaussianShare;
    bool shapePerGroup = false;
    Loss loss = Loss::None;
    bool robustWhenNeeded = true;
    bool exploreSigns = true;
    std::vector<double> broadeningHz;
};

// One fitted quantity. stdError is NaN only when the fit was cancelled, +∞
// when the spectrum does not determine the quantity (see FitResult::undetermined).
struct FittedParameter {
    std::string name;  // as in FitRequest ("A", "A-B", a tie as "A-B=A-C"), or "line width",
                       // "gaussian share", "width:LABEL", "gauss:LABEL", "scale",
                       // "baseline offset", "baseline slope"
    double start;
    double value;
    double stdError;
};

// Two fitted quantities whose estimates are strongly correlated.
struct FittedCorrelation {
    std::string first, second;  // names as in FittedParameter
    double r;                   // correlation coefficient, |r| > 0.9
};

struct FitResult {
    SpinSystem fitted;  // start with the fitted values, line width and Gaussian share, groups' own
    std::vector<FittedParameter> parameters;  // the varied spin parameters first, in order of naming
    double lineWidth = 0.0;                   // Hz
    double gaussianShare = 0.0;
    double scale = 0.0;
    double baselineOffset = 0.0;       // baseline(hz) = offset + slope·hz
    double baselineSlope = 0.0;        // per Hz
    double residualPercent = 0.0;      // 100·‖y − model‖ / ‖y‖ over the regions, unbroadened
    int iterations = 0;                // over all stages
    double seconds = 0.0;              // wall time
    bool converged = false;            // the solver converged and no reason below applies
    std::vector<std::string> reasons;  // why the result is not to be trusted, one sentence each
    std::string message;               // "cancelled", the reasons joined by "; ", or the solver's last report
    Loss loss = Loss::None;            // the loss of the last stage
    std::string lossReason;            // why a robust loss was used; empty for least squares
    std::vector<std::string> signFlips;  // couplings whose sign the restarts turned, by name
    std::vector<std::string> heldOutside;  // shifts held at their start: no region holds a line of theirs
    // Standard errors: the Jacobian's covariance times the reduced χ² and the
    // residual's correlation length in points (errorInflation² of it).
    double reducedChiSquare = 0.0;  // σ² of the residual, intensity units squared
    double correlationLength = 1.0;
    double errorInflation = 1.0;                  // √correlationLength
    std::vector<FittedCorrelation> correlations;  // |r| > 0.9, strongest first
    std::vector<std::string> undetermined;        // each combination in words with its remedy
    // The fitted model at the points compared (the measured points inside
    // the regions, ascending), as the fit computed it last.
    std::vector<double> modelHz, model;
};

// Observes a fit from the fitting thread. `onIteration` (may be empty) gets
// the stage (0 = broadest), the iteration counted over all stages, and the
// cost of the current point. Setting *cancel (may be null) stops the fit at
// the end of the current iteration; the result then holds the best point so
// far, converged = false, message "cancelled", standard errors NaN. The flag
// is also read inside an evaluation: between the line lists of the finite
// differences and within the line shapes, so a long evaluation stops within
// one line list; with analytic derivatives also within the line list
// (linegradients.h), whose lines at the best point are kept for the result,
// so that a cancel takes effect within a block's diagonalisation.
struct FitProgress {
    std::function<void(int stage, int iteration, double cost)> onIteration;
    const std::atomic<bool>* cancel = nullptr;
};

// Fits request.start to request.data with `model`. Automatic stages: the
// broadest W is the larger of 0.04 ppm and 4 Hz; each next W is a third of
// the last, down to half the start's line width, then 0. Stages narrower than
// two point spacings are skipped. The lines are computed at the measured
// frequency. A singular covariance at the end names the combinations it
// cannot tell apart in `undetermined` and `reasons`.
//
// Throws FitError when: data are empty, of unequal lengths or not ascending;
// a region reaches outside the measured spectrum; the data's nucleus is given
// and is not the observed one, or its frequency differs from the system's
// (settings.frequency scaled by the observed nucleus's magnetogyric ratio
// over 1H's) by more than 1e-4 relative; a name in vary, fix or ties names
// nothing, or a tie mixes shifts and couplings; a label of varyWidth or
// varyGaussianShare names no group or one not observed; a group's own start
// width or share lies outside its bounds; a varied shift lies outside
// every region or belongs to an unobserved nucleus; nothing is left to vary;
// the regions hold fewer points than parameters; no line falls within the
// regions; or a spin parameter or the width is undetermined at the start
// (the spectrum in the regions does not depend on it, as a coupling between
// groups of one shift tied together; a coupling that starts at 0 is moved
// off 0 first, see above).
FitResult fit_spin_system(const FitRequest& request, const LineModel& model,
                          const FitProgress* progress = nullptr);

// fit_spin_system with the block path's lines (block_stamped_lines) and
// their analytic derivatives (see Derivatives above): the same minimum, one
// diagonalisation per evaluation however many parameters vary. Throws as
// fit_spin_system does, and SimulationLimitError for a system beyond the
// block path's limits (spinmodel.h; a varied coupling at 0 counts as
// present).
FitResult fit_spin_system_analytic(const FitRequest& request, const FitProgress* progress = nullptr);

// The model the fit compares at `hz` (ascending) for `system` as it stands,
// its lines from `model` shaped by their groups (own width and share, else
// the settings'), times `scale`, plus offset + slope·hz: for a fitted system
// written to its file and read back, with the result's scale and baseline,
// FitResult::model again. Throws what the line model throws.
std::vector<double> model_spectrum(const SpinSystem& system, const LineModel& model,
                                   const std::vector<double>& hz, double scale, double offset,
                                   double slope);

}  // namespace tessaly

#endif
