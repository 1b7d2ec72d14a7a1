/*
 * Turns a mixture request into a bounded least-squares fit and reports the fitted values, the
 * amounts and their errors. Frequency, reference, names and points are checked before any solving.
 * The names become a parameter list whose order fixes the index k shared by theta, the bounds, the
 * first Jacobian columns and the result. Theta is moved in place by the alignment stages and then
 * by the final one, each with its own model and solver problem. The final model is evaluated once
 * more at the end, and the values, the amounts and then the reasons against convergence are drawn
 * from it, in that order.
 */
#include "fit/mixturefit.h"

#include <ceres/ceres.h>
#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "fit/mixturemodel.h"
#include "fit/uncertainty.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

// Half-widths of the solver's box: an offset may go 0.1 ppm either side of 0, a shift 0.1 ppm and
// a coupling 10 Hz either side of its start. At 500 MHz, 0.1 ppm is 50 Hz. Widths have an absolute
// range instead, whatever their start.
constexpr double kOffsetBoundPpm = 0.1;
constexpr double kShiftBoundPpm = 0.1;
constexpr double kCouplingBoundHz = 10.0;
constexpr double kMinWidthHz = 0.05;
constexpr double kMaxWidthHz = 50.0;
constexpr double kAbsentSigmas = 3.0;
// The broad stages only bring the lines near; the last one converges.
constexpr double kAlignTolerance = 1e-4;
constexpr double kFinalTolerance = 1e-9;

// As fit_spin_system does: glog's warnings (a nearly rank-deficient
// Jacobian) would reach the terminal; only fatal ones pass.
void quiet_solver_log() {
    // The log level is a global of the whole process, so call_once keeps concurrent fits from
    // writing it at the same time; it stays at fatal after the fit returns.
    static std::once_flag once;
    std::call_once(once, [] { FLAGS_minloglevel = google::GLOG_FATAL; });
}

// The noreturn lets a function that yields a value end in a refusal, as named_parameter does,
// without a return after it.
[[noreturn]] void refuse(const std::string& text) { throw FitError(text); }

// `label` is the part of the name looked up; `name` is the whole parameter name as given, used
// only to make the message recognisable.
int molecule_of(const Mixture& mixture, const std::string& label, const std::string& name) {
    const int m = molecule_index(mixture, label);
    if (m < 0) refuse(quoted_text(name) + ": no molecule is labelled " + quoted_text(label));
    return m;
}

int group_of(const Molecule& molecule, std::string_view label) {
    for (std::size_t g = 0; g < molecule.groups.size(); ++g)
        if (molecule.groups[g].label == label) return static_cast<int>(g);
    return -1;
}

// Reads one name of the request into a kind, the molecule's index, the index of the group or
// coupling (-1 for offset and width), start, bounds and Hz per unit. Labels are resolved here
// once; later code works with the indices, which hold because the fit neither adds nor reorders
// molecules, groups or couplings.
MixtureParameter named_parameter(const Mixture& mixture, const std::string& name) {
    const double mhz = mixture.settings.frequency;
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos)
        refuse(quoted_text(name) + ": name offset:LABEL, width:LABEL, LABEL:A or LABEL:A-B");
    // The first colon splits the name, so the tail may contain further colons but a molecule's
    // label in front may not.
    const std::string head = name.substr(0, colon), tail = name.substr(colon + 1);
    // A molecule that is itself labelled "offset" or "width" wins over the keyword: with such a
    // molecule present, "offset:A" means the shift of its group A.
    if (head == "offset" && molecule_index(mixture, head) < 0) {
        const int m = molecule_of(mixture, tail, name);
        return {name, MixtureParameterKind::Offset, m, -1, 0.0, -kOffsetBoundPpm, kOffsetBoundPpm, mhz};
    }
    if (head == "width" && molecule_index(mixture, head) < 0) {
        const int m = molecule_of(mixture, tail, name);
        // The start is the width in effect for this molecule, taken from its system's settings
        // rather than from the molecule's own field.
        const double w = molecule_system(mixture, m).settings.lineWidth;
        return {name, MixtureParameterKind::Width, m, -1, w, kMinWidthHz, kMaxWidthHz, 1.0};
    }
    const int m = molecule_of(mixture, head, name);
    const Molecule& molecule = mixture.molecules[m];
    // The whole tail is tried as a group before it is split at a dash, so a group labelled "H-2"
    // can still be named for its shift.
    if (const int g = group_of(molecule, tail); g >= 0) {
        const double s = molecule.groups[g].shift;
        return {name, MixtureParameterKind::Shift, m, g, s, s - kShiftBoundPpm, s + kShiftBoundPpm, mhz};
    }
    // Without a dash both indices stay -1 and the name is refused just below, with the message
    // that covers groups and pairs alike.
    const std::size_t dash = tail.find('-');
    const int a = dash == std::string::npos ? -1 : group_of(molecule, tail.substr(0, dash));
    const int b = dash == std::string::npos ? -1 : group_of(molecule, tail.substr(dash + 1));
    if (a < 0 || b < 0)
        refuse(quoted_text(name) + ": molecule " + quoted_text(head) + " has no group or pair of groups " +
               quoted_text(tail));
    // A coupling is found whichever way round its groups are named: "M:A-B" and "M:B-A" give the
    // same index c. The index points into the molecule's couplings, where the error is stored
    // after the fit.
    for (std::size_t c = 0; c < molecule.couplings.size(); ++c) {
        const GroupCoupling& j = molecule.couplings[c];
        if ((j.first == a && j.second == b) || (j.first == b && j.second == a))
            return {name, MixtureParameterKind::Coupling, m, static_cast<int>(c), j.j,
                    j.j - kCouplingBoundHz, j.j + kCouplingBoundHz, 0.5};
    }
    refuse(quoted_text(name) + ": molecule " + quoted_text(head) + " has no coupling between " +
           quoted_text(tail.substr(0, dash)) + " and " + quoted_text(tail.substr(dash + 1)));
}

// The points inside the regions, and the mixture at the data's frequency.
struct Points {
    // Parallel arrays: y[i] is the intensity measured at hz[i].
    std::vector<double> hz, y;
};

// Validates the spectrum, then copies out the points to compare. Their order is kept, so hz stays
// ascending even where a gap between two regions is skipped.
Points points_of(const MixtureFitRequest& request) {
    const MeasuredSpectrum& d = request.data;
    if (d.hz.empty() || d.hz.size() != d.y.size() || d.ppm.size() != d.hz.size())
        refuse("the measured spectrum holds no points");
    // Written as a negated comparison so that a NaN is refused as well as a repeated or falling
    // abscissa.
    for (std::size_t i = 1; i < d.hz.size(); ++i)
        if (!(d.hz[i] > d.hz[i - 1])) refuse("the measured spectrum is not in ascending order");
    // The ppm scale may run either way along the points; only its two ends are looked at. A
    // region's ends may likewise come in either order, hence the min and max on each pair.
    const double low = std::min(d.ppm.front(), d.ppm.back()), high = std::max(d.ppm.front(), d.ppm.back());
    for (const auto& [from, to] : request.regionsPpm)
        if (std::min(from, to) < low || std::max(from, to) > high)
            refuse("the region " + message_number(from) + ":" + message_number(to) +
                   " ppm reaches outside the measured spectrum (" + message_number(low) + " to " +
                   message_number(high) + " ppm)");
    Points p;
    for (std::size_t i = 0; i < d.hz.size(); ++i) {
        // With no regions every point counts. A point in two overlapping regions is still taken
        // once, because the loop goes over points and not over regions.
        bool inside = request.regionsPpm.empty();
        for (const auto& [from, to] : request.regionsPpm)
            inside = inside || (d.ppm[i] >= std::min(from, to) && d.ppm[i] <= std::max(from, to));
        if (!inside) continue;
        p.hz.push_back(d.hz[i]);
        p.y.push_back(d.y[i]);
    }
    // One unknown per molecule's amount, two for the baseline and one per varied name: 3 molecules
    // and 2 names need at least 7 points. Regions that fall between points and hold none are
    // refused here too.
    if (p.hz.size() < request.start.molecules.size() + 2 + request.vary.size())
        refuse("the regions hold fewer points than there are parameters");
    return p;
}

// Gives a copy of the start mixture at the spectrometer frequency of the data, so that ppm turns
// into Hz on the measured scale. A frequency of 0 in the data means none was given and the
// mixture's stands. The tolerance is relative: at 500 MHz the two may differ by 0.05 MHz.
Mixture at_data_frequency(const MixtureFitRequest& request) {
    Mixture mixture = request.start;
    const double mhz = request.data.observeMHz;
    if (mhz > 0.0) {
        if (std::fabs(mhz - mixture.settings.frequency) > 1e-4 * mixture.settings.frequency)
            refuse("the measured spectrum was taken at " + message_number(mhz) + " MHz, the mixture is at " +
                   message_number(mixture.settings.frequency) + " MHz");
        mixture.settings.frequency = mhz;
    }
    return mixture;
}

// Hands the whole fit to Ceres as a single residual block, one residual per point and one
// parameter block of length P. The model is borrowed and changed by evaluation even though
// Evaluate is const, so one model must not serve two solves at once.
class ProjectedCost final : public ceres::CostFunction {
  public:
    ProjectedCost(MixtureModel& model, const std::atomic<bool>* cancel) : model_(model), cancel_(cancel) {
        set_num_residuals(static_cast<int>(model.hz().size()));
        mutable_parameter_block_sizes()->push_back(static_cast<int>(model.parameters().size()));
    }
    // Ceres passes a null `jacobians`, or a null entry in it, when it wants residuals only; both
    // reach the model as a null pointer.
    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
        return model_.evaluate(parameters[0], residuals, jacobians ? jacobians[0] : nullptr, cancel_);
    }

  private:
    MixtureModel& model_;
    const std::atomic<bool>* cancel_;
};

// Called by Ceres after each iteration, the initial evaluation included. The counter is a
// reference to the result's own, so it runs on across stages and does not restart at the next one.
class Observer final : public ceres::IterationCallback {
  public:
    Observer(const FitProgress* progress, int stage, int& iterations)
        : progress_(progress), stage_(stage), iterations_(iterations) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
        ++iterations_;
        // The cost reported is Ceres' own, half the sum of squared residuals. The cancel flag is
        // read after this call, so a callback that sets it stops the solver at the same iteration.
        if (progress_ && progress_->onIteration) progress_->onIteration(stage_, iterations_, summary.cost);
        const bool cancelled = progress_ && progress_->cancel && progress_->cancel->load();
        return cancelled ? ceres::SOLVER_ABORT : ceres::SOLVER_CONTINUE;
    }

  private:
    const FitProgress* progress_;
    int stage_;
    int& iterations_;
};

// Minimises over the model's parameters from `theta` (changed in place).
ceres::Solver::Summary solve(MixtureModel& model, std::vector<double>& theta, const FitProgress* progress,
                             int stage, int& iterations, double tolerance) {
    ceres::Solver::Summary summary;
    // Ceres is not run with nothing to vary. The summary returned is then a default one that does
    // not say CONVERGENCE, which is why fit_mixture tests for an empty parameter list separately.
    if (theta.empty()) return summary;
    ceres::Problem problem;
    // The problem takes ownership of the cost function and deletes it; the null loss means plain
    // least squares. Ceres writes its answer straight into theta's storage, so the vector must not
    // be resized before Solve returns. An abort through the callback leaves theta as it was when
    // the stage began.
    problem.AddResidualBlock(new ProjectedCost(model, progress ? progress->cancel : nullptr), nullptr, theta.data());
    for (std::size_t k = 0; k < theta.size(); ++k) {
        problem.SetParameterLowerBound(theta.data(), static_cast<int>(k), model.parameters()[k].lower);
        problem.SetParameterUpperBound(theta.data(), static_cast<int>(k), model.parameters()[k].upper);
    }
    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.num_threads = 1;
    options.logging_type = ceres::SILENT;
    options.max_num_iterations = 100;
    options.function_tolerance = tolerance;
    options.parameter_tolerance = tolerance;
    Observer observer(progress, stage, iterations);
    // Options hold a bare pointer and do not own the callback; the local observer outlives the
    // Solve call.
    options.callbacks.push_back(&observer);
    ceres::Solve(options, &problem, &summary);
    return summary;
}

// Offsets and shifts (no widths), with every line at least kAlignWidthsHz
// wide in turn: a start several line widths off still finds its multiplet.
void align_positions(const Mixture& mixture, const std::vector<MixtureParameter>& parameters, const Points& points,
                     std::vector<double>& theta, const FitProgress* progress, int& iterations) {
    // `moved` is the subset of positions and `where` maps it back: for the names "width:A",
    // "offset:A" it holds {1}, so values[0] belongs to theta[1].
    std::vector<MixtureParameter> moved;
    std::vector<int> where;
    for (std::size_t k = 0; k < parameters.size(); ++k)
        if (parameters[k].kind == MixtureParameterKind::Offset || parameters[k].kind == MixtureParameterKind::Shift) {
            moved.push_back(parameters[k]);
            where.push_back(static_cast<int>(k));
        }
    if (moved.empty()) return;
    int stage = 0;
    for (double width : kAlignWidthsHz) {
        Mixture broad = mixture;
        for (std::size_t m = 0; m < broad.molecules.size(); ++m) {
            const double own = molecule_system(broad, m).settings.lineWidth;
            // A line is only ever broadened: an own width of 1.2 Hz becomes 8 and then 3, one of 5
            // Hz becomes 8 and then stays at 5.
            broad.molecules[m].lineWidth = std::max(own, width);
        }
        std::vector<double> values;
        for (std::size_t k = 0; k < moved.size(); ++k) {
            // Each stage starts where the one before it ended. The bounds are left as
            // named_parameter set them, so the stages together cannot carry a position further
            // than 0.1 ppm from its first start.
            moved[k].start = theta[where[k]];
            values.push_back(theta[where[k]]);
        }
        MixtureModel model(broad, moved, points.hz, points.y);
        solve(model, values, progress, stage++, iterations, kAlignTolerance);
        for (std::size_t k = 0; k < moved.size(); ++k) theta[where[k]] = values[k];
    }
}

// Amounts from the coefficients, and their errors through the ratio's
// derivative with respect to every coefficient.
void report_amounts(const MixtureFitRequest& request, const MixtureModel& model, const Uncertainty& u,
                    MixtureFitResult& result) {
    // The uncertainty's parameters are ordered as P nonlinear ones, M coefficients, then baseline
    // offset and slope; coefficient k therefore sits at P + k.
    const std::size_t P = model.parameters().size(), M = request.start.molecules.size(), total = u.stdError.size();
    const std::vector<double>& c = model.coefficients();
    std::vector<double> weight(M, 0.0);  // amount_m = factor·c_m, factor = V/c_ref or S/Σc
    int reference = -1;
    double value = 0.0, sum = 0.0;
    if (request.reference) {
        reference = molecule_index(request.start, request.reference->label);
        value = request.reference->amount;
    } else {
        for (const Molecule& m : request.start.molecules) value += m.amount;
        for (std::size_t m = 0; m < M; ++m) sum += c[m];
    }
    const double denominator = reference >= 0 ? c[reference] : sum;
    if (denominator == 0.0)
        refuse(reference >= 0 ? "the reference " + quoted_text(request.reference->label) +
                                    " shows no signal in the regions"
                              : std::string("the amounts add up to 0; give a reference"));
    for (std::size_t m = 0; m < M; ++m) {
        // With a reference of amount 2, c_ref = 4 and c_m = 6, the amount is 2·6/4 = 3.
        const double amount = value * c[m] / denominator;
        // ∂amount/∂c_k = value·(δ_mk − ∂denominator/∂c_k·c_m/denominator)/denominator.
        std::vector<double> g(total, 0.0);
        // In the example above the derivative is 2·1/4 = 0.5 for c_m and 2·(0 − 6/4)/4 = −0.75 for
        // c_ref. For the reference molecule itself the terms cancel, so its amount is the given
        // one with error 0.
        for (std::size_t k = 0; k < M; ++k) {
            const double dDen = reference >= 0 ? (static_cast<int>(k) == reference ? 1.0 : 0.0) : 1.0;
            g[P + k] = value * ((k == m ? 1.0 : 0.0) - dDen * c[m] / denominator) / denominator;
        }
        double variance = 0.0;
        bool infinite = false;
        for (std::size_t a = 0; a < total; ++a) {
            // Skipping zero derivatives keeps an undetermined coefficient that this amount does
            // not depend on from making its error infinite.
            if (g[a] == 0.0) continue;
            infinite = infinite || std::isinf(u.stdError[a]);
            for (std::size_t b = 0; b < total; ++b) variance += g[a] * u.covariance[a * total + b] * g[b];
        }
        // Rounding can leave a variance that should be 0 slightly negative; the max keeps the root
        // from being NaN.
        const double error = infinite ? std::numeric_limits<double>::infinity() : std::sqrt(std::max(variance, 0.0));
        Molecule& fitted = result.fitted.molecules[m];
        result.parameters.push_back({"amount:" + fitted.label, request.start.molecules[m].amount, amount, error});
        fitted.amount = amount;
        fitted.amountError = std::isfinite(error) ? std::optional<double>(error) : std::nullopt;
    }
}

// Whether an undetermined combination of the full covariance says anything:
// not when its nonlinear parameters all belong to molecules whose amount
// is within kAbsentSigmas errors of 0, whose lines the spectrum does not
// show and whose positions therefore mean nothing.
bool matters(const std::vector<int>& combination, const std::vector<MixtureParameter>& parameters,
             const MixtureFitResult& result) {
    const std::size_t P = parameters.size();
    for (int k : combination) {
        // Indices from P on are amounts or baseline terms, which are always worth reporting.
        if (static_cast<std::size_t>(k) >= P) return true;
        const Molecule& m = result.fitted.molecules[parameters[k].molecule];
        // An amount without a finite error cannot be shown to be near 0, so it counts as present.
        // With an error of 0.01, an amount of 0.02 is taken as absent and one of 0.05 is not.
        if (!m.amountError || std::fabs(m.amount) > kAbsentSigmas * *m.amountError) return true;
    }
    return false;
}

void check_reference(const MixtureFitRequest& request) {
    if (!request.reference) return;
    if (molecule_index(request.start, request.reference->label) < 0)
        refuse("the reference " + quoted_text(request.reference->label) + " names no molecule");
    // The negated comparison also turns away NaN; infinity needs the separate test.
    if (!(request.reference->amount > 0.0) || !std::isfinite(request.reference->amount))
        refuse("the reference amount must be a number above 0");
}

// Names in the column order of the full Jacobian, since the undetermined combinations are lists of
// those indices. A change in the order or number of linear parameters has to be made here, in
// `total` and in report_amounts together.
std::vector<std::string> names_of(const std::vector<MixtureParameter>& parameters, const Mixture& mixture) {
    std::vector<std::string> names;
    for (const MixtureParameter& p : parameters) names.push_back(p.name);
    for (const Molecule& m : mixture.molecules) names.push_back("amount:" + m.label);
    names.push_back("baseline offset");
    names.push_back("baseline slope");
    return names;
}

}  // namespace

MixtureFitResult fit_mixture(const MixtureFitRequest& request, const FitProgress* progress) {
    quiet_solver_log();
    const Mixture mixture = at_data_frequency(request);
    check_reference(request);
    std::vector<MixtureParameter> parameters;
    for (const std::string& name : request.vary) {
        for (const MixtureParameter& p : parameters)
            if (p.name == name) refuse(quoted_text(name) + " is named twice");
        parameters.push_back(named_parameter(mixture, name));
    }
    const Points points = points_of(request);
    MixtureFitResult result;
    std::vector<double> theta;
    for (const MixtureParameter& p : parameters) theta.push_back(p.start);
    align_positions(mixture, parameters, points, theta, progress, result.iterations);
    MixtureModel model(mixture, parameters, points.hz, points.y);
    // The final stage is numbered after the alignment ones, 2 with the two widths, even when no
    // position varies and the alignment was skipped.
    const ceres::Solver::Summary summary =
        solve(model, theta, progress, static_cast<int>(std::size(kAlignWidthsHz)), result.iterations, kFinalTolerance);
    std::vector<double> residual(points.hz.size()), jacobian(points.hz.size() * parameters.size());
    const bool cancelled = progress && progress->cancel && progress->cancel->load();
    // The solver's last trial point need not be the one it kept, and with nothing varied it made
    // none, so the model is brought to theta before its coefficients and curve are read. No cancel
    // flag is passed: a cancelled fit still returns a complete result.
    model.evaluate(theta.data(), residual.data(), jacobian.data(), nullptr);
    if (!model.has_lines()) refuse("no line of the mixture falls within the regions");
    double rr = 0.0, yy = 0.0;
    for (std::size_t i = 0; i < residual.size(); ++i) {
        residual[i] = -residual[i];  // y − model, as the uncertainties take it
        rr += residual[i] * residual[i];
        yy += points.y[i] * points.y[i];
    }
    result.residualPercent = yy > 0.0 ? 100.0 * std::sqrt(rr / yy) : 0.0;
    const std::vector<double> full = model.full_jacobian();
    const std::size_t total = parameters.size() + mixture.molecules.size() + 2;
    std::vector<double> hzPerUnit(total, 0.0);
    for (std::size_t k = 0; k < parameters.size(); ++k) hzPerUnit[k] = parameters[k].hzPerUnit;
    // The same residual and Jacobian are assessed twice: here with all parameters free, for the
    // errors of the nonlinear ones, and below with only the linear ones free, for the amounts.
    const Uncertainty u = estimate_uncertainty(full, residual, {}, points.hz, std::vector<bool>(total, true),
                                               hzPerUnit, mixture.settings.lineWidth);
    // The amounts' errors with the positions and widths as fitted (see the header).
    std::vector<bool> linear(total, true);
    std::fill(linear.begin(), linear.begin() + static_cast<std::ptrdiff_t>(parameters.size()), false);
    const Uncertainty amounts = estimate_uncertainty(full, residual, {}, points.hz, linear, hzPerUnit,
                                                     mixture.settings.lineWidth);
    result.fitted = model.current();
    // The fit ran at the data's frequency; the result gets back the one the caller's mixture had.
    result.fitted.settings.frequency = request.start.settings.frequency;
    for (std::size_t k = 0; k < parameters.size(); ++k) {
        const MixtureParameter& p = parameters[k];
        result.parameters.push_back({p.name, p.start, theta[k], u.stdError[k]});
        // The file keeps a named shift's or coupling's error beside it, as a single system's fit does.
        const std::optional<double> error =
            std::isfinite(u.stdError[k]) ? std::optional<double>(u.stdError[k]) : std::nullopt;
        Molecule& m = result.fitted.molecules[p.molecule];
        if (p.kind == MixtureParameterKind::Shift) m.groups[p.index].shiftError = error;
        if (p.kind == MixtureParameterKind::Coupling) m.couplings[p.index].jError = error;
    }
    // Has to come after result.fitted is set, which it writes the amounts into, and before
    // `matters`, which judges absence by those amounts and errors.
    report_amounts(request, model, amounts, result);
    const std::vector<std::string> names = names_of(parameters, mixture);
    // Combinations among the linear parameters are reported unfiltered; those of the full
    // covariance pass through `matters` first. Each one kept also becomes a reason, which alone is
    // enough to deny convergence.
    for (const Uncertainty* x : {&amounts, &u})
        for (const std::vector<int>& combination : x->undetermined) {
            if (x == &u && !matters(combination, parameters, result)) continue;
            result.undetermined.push_back(undetermined_words(combination, names));
            result.reasons.push_back(result.undetermined.back());
        }
    // Ceres keeps its steps inside the box by projecting onto it, so a parameter held back by a
    // bound ends exactly on it and the comparison needs no tolerance.
    for (std::size_t k = 0; k < parameters.size(); ++k)
        if (theta[k] <= parameters[k].lower || theta[k] >= parameters[k].upper)
            result.reasons.push_back(quoted_text(parameters[k].name) + " sits at a bound");
    const bool solverConverged = parameters.empty() || summary.termination_type == ceres::CONVERGENCE;
    if (!solverConverged && !cancelled) result.reasons.push_back("the solver did not converge: " + summary.message);
    // Convergence takes more than the solver's word: one reason of any kind denies it. A cancelled
    // fit is never converged and says only "cancelled", though its reasons remain listed.
    result.converged = !cancelled && result.reasons.empty();
    result.message = cancelled ? "cancelled" : result.converged ? summary.message : "";
    for (std::size_t k = 0; !cancelled && !result.converged && k < result.reasons.size(); ++k)
        result.message += (k ? "; " : "") + result.reasons[k];
    result.modelHz = points.hz;
    result.model = model.model();
    return result;
}

}  // namespace tessaly
