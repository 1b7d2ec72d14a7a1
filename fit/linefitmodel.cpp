/*
 * Turns the solver's parameter vector into a spectrum by way of a line list. Construction resolves
 * the request's names once and settles where lines come from: a given line model with finite
 * differences, or the block path with analytic derivatives. Each evaluation then refreshes the
 * lines, builds one profile per shape class and passes both on to be summed. Lines and profiles
 * are kept in members that every evaluation overwrites, so evaluations of one object must not
 * overlap.
 */
#include "fit/linefitmodel.h"

#include "fit/analyticlines.h"
#include "fit/fitinput.h"
#include "fit/signflips.h"
#include "simulation/blockspectrum.h"

namespace tessaly {

namespace {

// The request's names resolved, the regions seeing the shifts by the start's
// lines (from `model`, else the block path's), the system moved to the
// measured frequency itself, so that a tolerated mismatch does not shift
// the lines.
SpinParameterSet resolved(const FitRequest& request, const std::vector<std::pair<double, double>>& regionsPpm,
                          const LineModel* model) {
    // These lines serve only to resolve the names; they are computed at the start's own frequency,
    // before the rescaling below.
    const std::vector<StampedLine> lines = model ? (*model)(request.start) : block_stamped_lines(request.start);
    SpinParameterSet set =
        resolve_spin_parameters(request.start, request.vary, request.fix, request.ties, regionsPpm, lines);
    // The observe frequency is proportional to this setting, so one factor makes the two agree:
    // 400.02 MHz measured against 400 MHz expected scales it by 1.00005.
    set.system.settings.frequency *= request.data.observeMHz / observe_frequency(set.system);
    return set;
}

// A request that varies none of `system`'s line shapes: its groups' own are
// held at their values.
FitRequest held_shapes(const SpinSystem& system) {
    FitRequest held;
    held.start = system;
    held.fitWidth = held.fitGaussianShare = false;
    held.gaussianShare = system.settings.gaussianShare;
    return held;
}

}  // namespace

LineFitModel::LineFitModel(const FitRequest& request, const LineModel& model,
                           const std::vector<std::pair<double, double>>& regionsPpm)
    : LineFitModel(resolved(request, regionsPpm, &model), request, &model, request.data.observeMHz) {}

LineFitModel::LineFitModel(const FitRequest& request, const std::vector<std::pair<double, double>>& regionsPpm)
    : LineFitModel(resolved(request, regionsPpm, nullptr), request, nullptr, request.data.observeMHz) {}

// The request made by held_shapes carries no measured data, so the frequency comes from the system
// itself.
LineFitModel::LineFitModel(const SpinSystem& system, const LineModel& model)
    : LineFitModel(SpinParameterSet{system, {}, {}}, held_shapes(system), &model, observe_frequency(system)) {}

// Initialisation follows the members' declaration order: set_ must come before shapes_, classes_
// and lines_, which are built after it, and `set` is already moved from by then. LineDerivatives
// keeps a reference to set_.varied, so set_ has to stay in place as long as lines_ lives.
LineFitModel::LineFitModel(SpinParameterSet set, const FitRequest& request, const LineModel* model,
                           double observeMHz)
    : set_(std::move(set)),
      shapes_(resolve_shape_parameters(request, request.start)),
      classes_(shape_classes(
          shapes_, ModelLayout{static_cast<int>(set_.varied.size()), static_cast<int>(shapes_.own.size())},
          request.fitGaussianShare)),
      lines_(model ? std::unique_ptr<LineSource>(
                         std::make_unique<LineDerivatives>(*model, set_.system, set_.varied, observeMHz))
                   : std::make_unique<AnalyticLineDerivatives>(set_.system, set_.varied)) {
    // Same order as set_.varied, so index k means the same parameter in both and in the solver's
    // values. For a shift, 1 ppm at 400 MHz counts as 400 Hz.
    for (const SpinParameter& p : set_.varied) parameters_.push_back(spin_model_parameter(p, observeMHz));
    for (std::size_t g = 0; g < set_.system.groups.size(); ++g) {
        // Only groups of the observed nucleus count. A negative index marks a group without a
        // width or share of its own, and one such group is enough for the system's to be taken.
        if (set_.system.groups[g].nucleus != set_.system.observe) continue;
        takesWidth_ = takesWidth_ || shapes_.widthOf[g] < 0;
        takesShare_ = takesShare_ || shapes_.shareOf[g] < 0;
    }
}

void LineFitModel::evaluate(const StageData& stage, const ModelLayout& layout, const double* values,
                            double reference, Differences differences, std::vector<double>& value,
                            std::vector<double>* jacobian) {
    // Without a jacobian to fill, the extra line lists for derivatives are not computed, whatever
    // `differences` asks for.
    lines_->evaluate(values, jacobian ? differences : Differences::None, lineSet_);
    profiles_.clear();
    for (const ShapeClass& c : classes_.classes)
        profiles_.emplace_back(values[c.width], values[c.eta], stage.broadening, c.withGaussianShare);
    evaluate_model(stage.hz, lineSet_, classes_, profiles_, layout, values, reference, value, jacobian, cancel_);
}

std::vector<int> LineFitModel::sign_candidates(const double* values, double lineWidth, int most) const {
    // The qualification is needed: unqualified, the name would find this member instead of the
    // free function.
    return tessaly::sign_candidates(set_.system, set_.varied, values, lineWidth, most);
}

SpinSystem LineFitModel::system_at(const ModelLayout& layout, const double* values) const {
    SpinSystem system = set_.system;
    apply_spin_parameters(system, set_.varied, values);
    for (int k = 0; k < layout.own; ++k) {
        const OwnShapeParameter& own = shapes_.own[static_cast<std::size_t>(k)];
        // Own shapes follow the five common parameters: with 3 spin parameters the first is
        // values[8].
        SpinGroup& group = system.groups[static_cast<std::size_t>(own.group)];
        (own.isWidth ? group.lineWidth : group.gaussianShare) = values[layout.own_shape(k)];
    }
    return system;
}

}  // namespace tessaly
