#include "fit/fit.h"

#include <ceres/ceres.h>
#include <ceres/normal_prior.h>
#include <glog/logging.h>

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "fit/fitinput.h"
#include "fit/fitmodel.h"
#include "fit/linefitmodel.h"
#include "fit/robustchoice.h"
#include "fit/stagedata.h"
#include "fit/stagemodel.h"
#include "fit/stageplan.h"
#include "fit/uncertainty.h"
#include "fit/verdict.h"
#include "simulation/limits.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

constexpr double kPolishRatio = 2.0;  // see loss_scale
constexpr double kMinWidth = 1e-3;    // Hz
// A fitted width is one the file can hold.
constexpr double kMaxWidth = limits::kMaxLineWidth;
// A coupling or the line width varies only from the stage whose broadening is
// below this many times its size (a coupling at least kSmallestCoupling): a
// blurred multiplet says little about its splittings and widths, and what
// little it says the approximate stage profile bends.
constexpr double kResolved = 2.0;
constexpr double kSmallestCoupling = 2.0;  // Hz
constexpr int kBroadIterations = 6;        // a broadened stage only has to reach the next one's basin
constexpr double kZeroStart = 0.25;        // line widths: where a coupling that starts at 0 starts
constexpr int kMostSignFlips = 4;
// A flip is kept when it lowers the cost by more than this many times the
// residual variance: Δχ² = 25, five standard deviations of one parameter.
// The overall sign, or a coupling whose sign the spectrum does not show,
// changes the cost by the noise's chance alone.
constexpr double kBetterChiSquare = 25.0;
// A fit whose residual is within this many times the noise's variance per
// point has left nothing a sign could explain: the restarts are skipped.
constexpr double kExplainedToNoise = 4.0;
// Nor is a fit that leaves at most this share of the signal above the
// baseline: a real spectrum's line shape alone leaves 1-8 % (verdict.h),
// and a coupling of the wrong relative sign in a strongly coupled group
// leaves a multiplet's worth. Half the verdict's threshold: a sign flip that
// lowers a residual of 10-20 % is still looked for.
constexpr double kSignsExplained = 0.5 * kMostUnexplainedByShape;

// scale, offset and slope := the linear least-squares fit of the stage's data
// by the model's lines and a sloped baseline, the other parameters as they are.
void start_linear_parameters(StageModel& model, std::vector<double>& values, double reference) {
    const ModelLayout& layout = model.layout();
    std::vector<double> unit = values;
    unit[layout.scale()] = 1.0;
    unit[layout.offset()] = unit[layout.slope()] = 0.0;
    if (!model.update(unit.data(), false)) model.rethrow_model_error();
    const StageData& stage = model.stage();
    Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
    Eigen::Vector3d rhs = Eigen::Vector3d::Zero();
    double lines = 0.0;
    for (std::size_t i = 0; i < stage.hz.size(); ++i) {
        const Eigen::Vector3d v(model.value()[i], 1.0, stage.hz[i] - reference);
        normal += v * v.transpose();
        rhs += v * stage.y[i];
        lines += std::abs(model.value()[i]);
    }
    if (!(lines > 0.0)) {
        // Lines narrower than the points' spacing can fall between them all.
        const double spacing = median_spacing(stage.hz);
        if (values[layout.width()] < spacing)
            throw FitError("the line width " + message_number(values[layout.width()]) +
                           " Hz is below the measured spectrum's point spacing; start with a width of at least " +
                           message_number(spacing) + " Hz");
        throw FitError("no line of the system falls within the regions");
    }
    const Eigen::Vector3d x = normal.colPivHouseholderQr().solve(rhs);
    values[layout.scale()] = x(0);
    values[layout.offset()] = x(1);
    values[layout.slope()] = x(2);
}

// The parameter change that moves a line by about 1 Hz, per parameter.
std::vector<double> hz_scales(const ModelLayout& layout, const std::vector<ModelParameter>& parameters) {
    std::vector<double> scale(layout.total(), 1.0);
    for (int k = 0; k < layout.spin; ++k)
        if (parameters[k].hzPerUnit > 0.0) scale[k] = 1.0 / parameters[k].hzPerUnit;
    return scale;
}

std::string quoted_names(const std::vector<int>& columns, const std::vector<std::string>& names) {
    std::string text;
    for (int c : columns) text += (text.empty() ? "'" : ", '") + names[c] + "'";
    return text;
}

// With update_state_every_iteration the values are the solver's current
// point whenever the callback runs; the last of them is kept, since a stage
// that a cancel inside an evaluation ends by failure may hand back another.
class StageCallback : public ceres::IterationCallback {
  public:
    StageCallback(const FitProgress* progress, int stage, int before, const std::vector<double>& values)
        : progress_(progress), stage_(stage), before_(before), values_(values), last_(values) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& summary) override {
        last_ = values_;
        if (!progress_) return ceres::SOLVER_CONTINUE;
        // A rejected step reports the cost it would have had; the point stays.
        if (summary.step_is_successful) cost_ = summary.cost;
        if (progress_->onIteration) progress_->onIteration(stage_, before_ + summary.iteration, cost_);
        // SOLVER_ABORT would leave the parameters where the stage began (even
        // with update_state_every_iteration, in Ceres 2.1); ending the stage
        // "successfully" hands back its current, best point.
        if (progress_->cancel && progress_->cancel->load()) {
            cancelled_ = true;
            return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
        }
        return ceres::SOLVER_CONTINUE;
    }
    bool cancelled() const { return cancelled_; }
    const std::vector<double>& last_point() const { return last_; }

  private:
    const FitProgress* progress_;
    int stage_, before_;
    const std::vector<double>& values_;
    std::vector<double> last_;
    double cost_ = 0.0;
    bool cancelled_ = false;
};

// Everything one fit shares between its stages.
class Fitter {
  public:
    Fitter(const FitRequest& request, FitModel& model, const FitProgress* progress);
    FitResult run();

  private:
    std::unique_ptr<ceres::Problem> build_problem(ceres::LossFunction* loss);
    void add_stage_prior(ceres::Problem& problem, double broadening);
    double misfit();
    void start_off_zero();
    void check_determined();
    bool run_stage(int index, double broadening, bool polish, bool holdShares);
    bool run_stages(const std::vector<double>& widths, std::size_t first, int& index);
    bool turn_robust_if_needed(const std::vector<double>& widths, int& index);
    double objective();
    double unexplained_share();
    double variance_per_point(double cost) const {
        const auto freeCount = static_cast<double>(std::count(free_.begin(), free_.end(), true));
        return cost / (static_cast<double>(full_.hz.size()) - freeCount);
    }
    std::vector<int> width_parameters() const;
    std::vector<int> share_parameters() const;
    bool explore_signs(const std::vector<double>& widths, int& index);
    void keep_start_if_better();
    // The model compares with the full data from now on; values it keeps
    // for them stay (StageModel).
    void use_full_stage(Differences differences) {
        if (!atFull_) {
            stage_ = full_;
            model_.set_stage(stage_, differences);
            atFull_ = true;
        } else {
            model_.set_differences(differences);
        }
    }
    bool cancel_requested() const { return progress_ && progress_->cancel && progress_->cancel->load(); }
    Uncertainty uncertainty();
    std::vector<std::string> pinned() const;
    FitResult report(bool cancelled);

    const FitRequest& request_;
    const FitProgress* progress_;
    const MeasuredSpectrum& data_;
    std::vector<std::pair<double, double>> regionsPpm_, regionsHz_;
    FitModel& source_;
    const std::vector<ModelParameter>& parameters_;
    ModelLayout layout_;
    double reference_;
    StageModel model_;
    std::vector<bool> free_;
    std::vector<std::string> names_;
    std::vector<double> values_, starts_, initial_;
    double noise_ = 0.0;
    StageData full_, stage_;
    bool atFull_ = false;  // stage_ holds full_ and the model compares with it
    std::unique_ptr<ceres::LossFunction> loss_;
    std::unique_ptr<ceres::Problem> problem_;
    ceres::Solver::Summary summary_;
    int iterations_ = 0;
    double lossScale_ = 0.0;
    Loss lossKind_;
    double lossNoise_ = 0.0;  // the noise the loss is scaled to
    std::string lossReason_;
    std::vector<std::string> flipped_;
    bool aboveStart_ = false;  // the fit ended above its start's residual; the start was kept
    bool lorentzianFirst_ = false;  // the last stage runs with the shares held first (fit.h, Shares)
};

void check_line_shape(const FitRequest& request) {
    if (!(request.start.settings.lineWidth >= kMinWidth && request.start.settings.lineWidth <= kMaxWidth))
        throw FitError("the start line width must lie between " + message_number(kMinWidth) + " and " +
                       message_number(kMaxWidth) + " Hz");
    if (!(request.gaussianShare >= 0.0 && request.gaussianShare <= 1.0))
        throw FitError("the Gaussian share must lie between 0 and 1");
    for (const SpinGroup& group : request.start.groups) {
        if (group.lineWidth && !(*group.lineWidth >= kMinWidth && *group.lineWidth <= kMaxWidth))
            throw FitError("the start line width of '" + group.label + "' must lie between " +
                           message_number(kMinWidth) + " and " + message_number(kMaxWidth) + " Hz");
        if (group.gaussianShare && !(*group.gaussianShare >= 0.0 && *group.gaussianShare <= 1.0))
            throw FitError("the Gaussian share of '" + group.label + "' must lie between 0 and 1");
    }
}

std::vector<std::pair<double, double>> scaled(std::vector<std::pair<double, double>> regions, double factor) {
    for (auto& r : regions) r = {r.first * factor, r.second * factor};
    return regions;
}

double middle(const std::vector<std::pair<double, double>>& regions) {
    double low = regions.front().first, high = regions.front().second;
    for (const auto& r : regions) low = std::min(low, r.first), high = std::max(high, r.second);
    return 0.5 * (low + high);
}

Fitter::Fitter(const FitRequest& request, FitModel& model, const FitProgress* progress)
    : request_(request),
      progress_(progress),
      data_(request.data),
      regionsPpm_(checked_regions(request)),
      regionsHz_(scaled(regionsPpm_, data_.observeMHz)),
      source_(model),
      parameters_(model.parameters()),
      layout_{static_cast<int>(parameters_.size()), static_cast<int>(model.own_shapes().size())},
      reference_(middle(regionsHz_)),
      model_(source_, layout_, reference_),
      lossKind_(request.loss) {
    if (progress_) source_.set_cancel(progress_->cancel);
    free_.assign(layout_.total(), true);
    // The system's width and share vary only where some line takes them.
    free_[layout_.width()] = request.fitWidth && source_.takes_system_width();
    free_[layout_.eta()] = request.fitGaussianShare && source_.takes_system_share();
    for (const ModelParameter& p : parameters_) names_.push_back(p.name);
    names_.insert(names_.end(),
                  {"line width", "gaussian share", "scale", "baseline offset", "baseline slope"});
    values_.assign(layout_.total(), 0.0);
    for (int k = 0; k < layout_.spin; ++k) values_[k] = parameters_[k].start;
    values_[layout_.width()] = request.start.settings.lineWidth;
    values_[layout_.eta()] = request.gaussianShare;
    values_[layout_.scale()] = 1.0;
    const std::vector<OwnShapeParameter>& own = source_.own_shapes();
    for (int k = 0; k < layout_.own; ++k) {
        names_.push_back(own[k].name);
        values_[layout_.own_shape(k)] = own[k].start;
        free_[layout_.own_shape(k)] = own[k].varies;
    }
    const bool shapeVaries =
        std::any_of(own.begin(), own.end(), [](const OwnShapeParameter& o) { return o.varies; });
    if (parameters_.empty() && !free_[layout_.width()] && !free_[layout_.eta()] && !shapeVaries)
        throw FitError(
            "nothing left to vary: every shift and coupling is fixed, and so are the line shape's");

    noise_ = noise_level(data_.y);
    lossNoise_ = noise_;
    full_ = make_stage(data_.hz, data_.y, regionsHz_, 0.0, noise_);
    const auto freeCount = static_cast<std::size_t>(std::count(free_.begin(), free_.end(), true));
    if (full_.hz.size() < freeCount)
        throw FitError("the regions hold " + std::to_string(full_.hz.size()) + " points, fewer than the " +
                       std::to_string(freeCount) + " parameters fitted");
}

std::unique_ptr<ceres::Problem> Fitter::build_problem(ceres::LossFunction* loss) {
    ceres::Problem::Options options;
    options.loss_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
    auto problem = std::make_unique<ceres::Problem>(options);
    std::vector<double*> blocks;
    for (double& v : values_) {
        problem->AddParameterBlock(&v, 1);
        blocks.push_back(&v);
    }
    for (std::size_t i = 0; i < stage_.hz.size(); ++i)
        problem->AddResidualBlock(new PointResidual(model_, i), loss, blocks);
    for (int k = 0; k < layout_.spin; ++k) {
        problem->SetParameterLowerBound(&values_[k], 0, parameters_[k].lower);
        problem->SetParameterUpperBound(&values_[k], 0, parameters_[k].upper);
    }
    problem->SetParameterLowerBound(&values_[layout_.width()], 0, kMinWidth);
    problem->SetParameterUpperBound(&values_[layout_.width()], 0, kMaxWidth);
    problem->SetParameterLowerBound(&values_[layout_.eta()], 0, 0.0);
    problem->SetParameterUpperBound(&values_[layout_.eta()], 0, 1.0);
    for (int k = 0; k < layout_.own; ++k) {
        double* v = &values_[layout_.own_shape(k)];
        const bool width = source_.own_shapes()[k].isWidth;
        problem->SetParameterLowerBound(v, 0, width ? kMinWidth : 0.0);
        problem->SetParameterUpperBound(v, 0, width ? kMaxWidth : 1.0);
    }
    for (int k = 0; k < layout_.total(); ++k)
        if (!free_[k]) problem->SetParameterBlockConstant(&values_[k]);
    return problem;
}

// Σ (y − model)² over the stage's points at the current values.
double Fitter::misfit() {
    if (!model_.update(values_.data(), false)) model_.rethrow_model_error();
    double sum = 0.0;
    for (std::size_t i = 0; i < stage_.hz.size(); ++i)
        sum += (stage_.y[i] - model_.value()[i]) * (stage_.y[i] - model_.value()[i]);
    return sum;
}

// A broadened spectrum shows fewer features than there are spin parameters:
// left alone, the solver spends the freedom on couplings and widths far from
// any sense. Each spin parameter and each width is held near its value at the
// stage's start by a normal prior of width W (in line-position terms),
// weighted so that moving every one of them by W costs as much as the stage's
// starting misfit.
void Fitter::add_stage_prior(ceres::Problem& problem, double broadening) {
    const double sum = misfit();
    if (!(sum > 0.0)) return;
    const std::vector<int> widths = width_parameters();
    const double weight = std::sqrt(sum / static_cast<double>(layout_.spin + widths.size()));
    const std::vector<double> scale = hz_scales(layout_, parameters_);
    std::vector<int> held(widths);
    for (int k = 0; k < layout_.spin; ++k) held.push_back(k);
    for (int k : held) {
        ceres::Matrix a(1, 1);
        a(0, 0) = weight / (broadening * scale[k]);
        ceres::Vector b(1);
        b(0) = values_[k];
        problem.AddResidualBlock(new ceres::NormalPrior(a, b), nullptr, &values_[k]);
    }
}

// The spectrum is even in a weak coupling, so at J = 0 its slope vanishes
// and the solver would never leave; a quarter of the line width is within
// any coupling's reach and far from the lines' resolution.
void Fitter::start_off_zero() {
    for (int k = 0; k < layout_.spin; ++k)
        if (parameters_[k].coupling && values_[k] == 0.0) values_[k] = kZeroStart * values_[layout_.width()];
}

// A spin parameter or a width that no line in the regions responds to
// would give a meaningless error; name it instead.
void Fitter::check_determined() {
    use_full_stage(Differences::Forward);
    start_linear_parameters(model_, values_, reference_);
    if (!model_.update(values_.data(), true)) model_.rethrow_model_error();
    std::vector<bool> compared(layout_.total(), false), checked(layout_.total(), false);
    for (int k = 0; k < layout_.spin; ++k) compared[k] = true;
    for (int k : width_parameters()) compared[k] = true;
    for (int k = 0; k < layout_.total(); ++k) checked[k] = compared[k] && free_[k];
    const std::vector<int> zero =
        zero_columns(model_.jacobian(), checked, compared, hz_scales(layout_, parameters_));
    if (!zero.empty())
        throw FitError(quoted_names(zero, names_) + (zero.size() == 1 ? " is" : " are") +
                       " undetermined at the start: the spectrum in the regions does not depend on " +
                       (zero.size() == 1 ? "it" : "them"));
}

bool Fitter::run_stage(int index, double broadening, bool polish, bool holdShares) {
    const bool last = broadening == 0.0;
    std::vector<bool> held(layout_.spin, false);
    for (int k = 0; k < layout_.spin; ++k)
        held[k] = (parameters_[k].coupling &&
                   broadening > kResolved * std::max(std::abs(values_[k]), kSmallestCoupling)) ||
                  (parameters_[k].heldWhileBroadened && broadening > 0.0);
    source_.hold(held);
    std::vector<int> heldWidths;
    for (int k : width_parameters())
        if (broadening > kResolved * values_[k]) heldWidths.push_back(k);
    // Lorentzian stages: see fit.h, Shares.
    if (holdShares)
        for (int k : share_parameters()) heldWidths.push_back(k);
    if (broadening > 0.0) {
        stage_ = make_stage(data_.hz, data_.y, regionsHz_, broadening, noise_);
        model_.set_stage(stage_, Differences::Forward);
        atFull_ = false;
    } else {
        use_full_stage(Differences::Forward);
    }
    start_linear_parameters(model_, values_, reference_);
    if (index == 0) starts_ = values_;
    problem_.reset();
    const double rms = polish ? 0.0 : std::sqrt(misfit() / static_cast<double>(stage_.hz.size()));
    const double noise = broadening > 0.0 ? stage_.noise * lossNoise_ / noise_ : lossNoise_;
    lossScale_ = loss_scale(lossKind_, noise, rms);
    loss_ = make_loss(lossKind_, lossScale_);
    problem_ = build_problem(loss_.get());
    for (int k = 0; k < layout_.spin; ++k)
        if (held[k]) problem_->SetParameterBlockConstant(&values_[k]);
    for (int k : heldWidths) problem_->SetParameterBlockConstant(&values_[k]);
    if (broadening > 0.0) add_stage_prior(*problem_, broadening);

    ceres::Solver::Options options;
    options.linear_solver_type = ceres::DENSE_QR;
    options.num_threads = 1;  // the stage model is shared by every residual
    options.logging_type = ceres::SILENT;
    // The projected line search that bounds would bring asks for a Jacobian,
    // a whole set of line lists, at every trial; a projected step suffices.
    options.max_num_line_search_step_size_iterations = 0;
    options.max_num_iterations = last ? 100 : kBroadIterations;
    options.function_tolerance = last ? final_function_tolerance(stage_.hz.size()) : 1e-3;
    options.parameter_tolerance = last ? 1e-8 : 1e-4;
    options.update_state_every_iteration = true;
    StageCallback callback(progress_, index, iterations_, values_);
    options.callbacks.push_back(&callback);
    ceres::Solve(options, problem_.get(), &summary_);
    if (!summary_.iterations.empty()) iterations_ += static_cast<int>(summary_.iterations.size()) - 1;
    if (cancel_requested() && !callback.cancelled()) {
        // Cancelled inside an evaluation: the solver failed on it.
        values_ = callback.last_point();
        return false;
    }
    if (summary_.termination_type == ceres::FAILURE) model_.rethrow_model_error();
    return !callback.cancelled();
}

// Runs widths[first ..] and, for a robust loss, the polish at the noise's
// scale; false when cancelled.
bool Fitter::run_stages(const std::vector<double>& widths, std::size_t first, int& index) {
    const std::vector<int> shares = share_parameters();
    const bool sharesVary = std::any_of(shares.begin(), shares.end(), [&](int k) { return free_[k]; });
    for (std::size_t s = first; s < widths.size(); ++s) {
        const bool last = widths[s] == 0.0;
        if (last && sharesVary && lorentzianFirst_ && !run_stage(index++, 0.0, false, true)) return false;
        if (!run_stage(index++, widths[s], false, !last)) return false;
    }
    const double noiseScale = loss_scale(lossKind_, lossNoise_, 0.0);
    if (lossKind_ != Loss::None && lossScale_ > kPolishRatio * noiseScale)
        return run_stage(index++, 0.0, true, false);
    return true;
}

// After least squares: fit again from the start with a Cauchy loss when the
// residual holds signal the model cannot explain (robustchoice.h). From the
// start, not from the least-squares point: that point was pulled by the
// signal, and a loss at the noise's scale would see every line it misses as
// an outlier; the stages' graduated scale is what keeps a robust fit in the
// right basin. False when cancelled.
bool Fitter::turn_robust_if_needed(const std::vector<double>& widths, int& index) {
    if (lossKind_ != Loss::None || !request_.robustWhenNeeded) return true;
    use_full_stage(Differences::Forward);
    if (!model_.update(values_.data(), false)) model_.rethrow_model_error();
    std::vector<double> lines(stage_.hz.size());
    const double o = values_[layout_.offset()], sl = values_[layout_.slope()];
    for (std::size_t i = 0; i < stage_.hz.size(); ++i) {
        lines[i] = model_.value()[i] - o - sl * (stage_.hz[i] - reference_);
    }
    const std::string where =
        unexplained_signal(stage_.hz, stage_.y, model_.value(), lines, data_.observeMHz);
    if (where.empty()) return true;
    lossKind_ = Loss::Cauchy;
    lossReason_ =
        "least squares left signal the system cannot explain (" + where + "); a Cauchy loss bounds it";
    values_ = initial_;
    return run_stages(widths, 0, index);
}

// The last stage's cost on the full data, the loss at the noise's scale:
// comparable between restarts whatever scale their stages ended at.
double Fitter::objective() {
    use_full_stage(Differences::Forward);
    if (!model_.update(values_.data(), false)) model_.rethrow_model_error();
    const std::unique_ptr<ceres::LossFunction> loss =
        make_loss(lossKind_, loss_scale(lossKind_, lossNoise_, 0.0));
    double sum = 0.0;
    for (std::size_t i = 0; i < stage_.hz.size(); ++i) {
        const double r = stage_.y[i] - model_.value()[i];
        double rho[3] = {r * r, 1.0, 0.0};
        if (loss) loss->Evaluate(r * r, rho);
        sum += rho[0];
    }
    return sum;
}

// ‖y − model‖ / ‖y − baseline‖ over the full data at the current values.
double Fitter::unexplained_share() {
    use_full_stage(Differences::Forward);
    if (!model_.update(values_.data(), false)) model_.rethrow_model_error();
    const double o = values_[layout_.offset()], sl = values_[layout_.slope()];
    double misfit = 0.0, signal = 0.0;
    for (std::size_t i = 0; i < stage_.hz.size(); ++i) {
        const double r = stage_.y[i] - model_.value()[i];
        const double above = stage_.y[i] - o - sl * (stage_.hz[i] - reference_);
        misfit += r * r;
        signal += above * above;
    }
    return signal > 0.0 ? std::sqrt(misfit / signal) : 1.0;
}

// Restarts from the start with one coupling's sign flipped (and the flips
// kept so far), through every stage; a flip that lowers the cost is kept and
// the candidates are taken anew from it. False when cancelled.
bool Fitter::explore_signs(const std::vector<double>& widths, int& index) {
    if (!request_.exploreSigns) return true;
    std::vector<double> best = values_, start = initial_;
    double bestCost = objective();
    ceres::Solver::Summary bestSummary = summary_;
    std::vector<int> tried;
    const double perPoint = variance_per_point(bestCost);
    if (perPoint <= kExplainedToNoise * noise_ * noise_ || unexplained_share() <= kSignsExplained) return true;
    const double better = kBetterChiSquare * perPoint;
    // Every restart, and the unflipped plan they are compared with, runs its
    // last stage Lorentzian first (fit.h, Shares).
    if (!lorentzianFirst_) {
        lorentzianFirst_ = true;
        values_ = start;
        if (!run_stages(widths, 0, index)) return false;
        if (const double cost = objective(); cost < bestCost) {
            best = values_;
            bestCost = cost;
            bestSummary = summary_;
        }
    }
    for (bool improved = true; improved;) {
        improved = false;
        for (int k : source_.sign_candidates(best.data(), best[layout_.width()], kMostSignFlips)) {
            if (std::find(tried.begin(), tried.end(), k) != tried.end()) continue;
            tried.push_back(k);
            // The whole plan from the start: from the best point the other
            // parameters have already bent to the wrong sign.
            values_ = start;
            values_[k] = -values_[k];
            if (!run_stages(widths, 0, index)) return false;
            const double cost = objective();
            if (!(cost < bestCost - better)) continue;
            best = values_;
            start[k] = -start[k];
            bestCost = cost;
            bestSummary = summary_;
            flipped_.push_back(names_[k]);
            tried = {k};
            improved = true;
            break;
        }
    }
    values_ = best;
    summary_ = bestSummary;
    return true;
}

// A path that ends above where it began (a local minimum reached through
// a stage's basin, a robust loss that let a line go) has found nothing
// better than the start: the start stays, and the verdict says so.
void Fitter::keep_start_if_better() {
    use_full_stage(Differences::Forward);
    const double end = misfit();
    const std::vector<double> found = values_;
    values_ = initial_;
    if (misfit() < end) {
        aboveStart_ = true;
        return;
    }
    values_ = found;
}

FitResult Fitter::run() {
    const std::vector<double> widths = stage_widths(request_, data_.observeMHz, median_spacing(data_.hz));
    bool done = false;
    try {
        start_off_zero();
        check_determined();
        int index = 0;
        initial_ = values_;
        done = run_stages(widths, 0, index) && turn_robust_if_needed(widths, index) &&
               explore_signs(widths, index);
        if (done) keep_start_if_better();
    } catch (const EvaluationCancelled&) {
        // Cancelled while the start was looked at, before any stage: the
        // start is the best point there is.
        if (starts_.empty()) starts_ = values_;
    }
    return report(!done);
}

// The uncertainty at the current values over the full data, from central
// line derivatives (the steps were found with forward ones, which are as
// good for the way down), each point weighted as the last stage's loss
// weighs it.
Uncertainty Fitter::uncertainty() {
    use_full_stage(Differences::Central);
    if (!model_.update(values_.data(), true)) model_.rethrow_model_error();
    std::vector<double> residual(stage_.hz.size()), weight;
    for (std::size_t i = 0; i < stage_.hz.size(); ++i) {
        residual[i] = stage_.y[i] - model_.value()[i];
        if (!loss_) continue;
        double rho[3];
        loss_->Evaluate(residual[i] * residual[i], rho);
        weight.push_back(rho[1]);
    }
    // Lines move 1 Hz per Hz of a width; the model says what its parameters move.
    std::vector<double> hzPerUnit(layout_.total(), 0.0);
    for (int k = 0; k < layout_.spin; ++k) hzPerUnit[k] = parameters_[k].hzPerUnit;
    for (int k : width_parameters()) hzPerUnit[k] = 1.0;
    return estimate_uncertainty(model_.jacobian(), residual, weight, stage_.hz, free_, hzPerUnit,
                                values_[layout_.width()]);
}

// A sentence for every spin parameter and the width that sits at its bound.
std::vector<std::string> Fitter::pinned() const {
    std::vector<std::string> sentences;
    for (int k = 0; k < layout_.spin; ++k) {
        const ModelParameter& p = parameters_[k];
        // A logarithmic parameter is at a bound in the solver's terms, and said in its own.
        std::string text = pinned_sentence(p.name, values_[k], p.lower, p.upper, p.unit);
        if (p.logarithmic && !text.empty())
            text =
                pinned_sentence(p.name, std::exp(values_[k]), std::exp(p.lower), std::exp(p.upper), p.unit);
        if (!text.empty()) sentences.push_back(text);
    }
    for (int k : width_parameters()) {
        if (!free_[k]) continue;
        const std::string text = pinned_sentence(names_[k], values_[k], kMinWidth, kMaxWidth, "Hz");
        if (!text.empty()) sentences.push_back(text);
    }
    return sentences;
}

FitResult Fitter::report(bool cancelled) {
    source_.set_cancel(nullptr);
    FitResult result;
    result.iterations = iterations_;
    result.loss = lossKind_;
    result.lossReason = lossReason_;
    result.signFlips = flipped_;
    result.heldOutside = source_.held_outside();
    Uncertainty u;
    u.stdError.assign(values_.size(), std::numeric_limits<double>::quiet_NaN());
    u.covariance.assign(values_.size() * values_.size(), 0.0);
    if (!cancelled) u = uncertainty();
    result.reducedChiSquare = u.variance;
    result.correlationLength = u.correlationLength;
    result.errorInflation = std::sqrt(u.correlationLength);
    for (const Correlation& c : u.strong)
        result.correlations.push_back({names_[c.first], names_[c.second], c.r});
    for (const std::vector<int>& combination : u.undetermined)
        result.undetermined.push_back(undetermined_words(combination, names_));

    use_full_stage(Differences::Central);
    if (!model_.update(values_.data(), false)) model_.rethrow_model_error();
    const double o = values_[layout_.offset()], s = values_[layout_.slope()], r = reference_;
    double misfit = 0.0, norm = 0.0, signal = 0.0;
    std::vector<RegionMisfit> regions;
    for (std::size_t k = 0; k < regionsHz_.size(); ++k)
        regions.push_back({regionsPpm_[k].first, regionsPpm_[k].second, 0.0, 0.0});
    for (std::size_t i = 0; i < stage_.hz.size(); ++i) {
        const double residual = stage_.y[i] - model_.value()[i];
        const double aboveBaseline = stage_.y[i] - o - s * (stage_.hz[i] - r);
        misfit += residual * residual;
        norm += stage_.y[i] * stage_.y[i];
        signal += aboveBaseline * aboveBaseline;
        for (std::size_t k = 0; k < regionsHz_.size(); ++k)
            if (stage_.hz[i] >= regionsHz_[k].first && stage_.hz[i] <= regionsHz_[k].second) {
                regions[k].misfit += residual * residual;
                regions[k].signal += aboveBaseline * aboveBaseline;
                break;
            }
    }
    result.residualPercent = norm > 0.0 ? 100.0 * std::sqrt(misfit / norm) : 0.0;

    if (cancelled) {
        result.message = "cancelled";
    } else {
        VerdictInput verdict;
        verdict.solverConverged = summary_.termination_type == ceres::CONVERGENCE;
        verdict.solverMessage = summary_.message;
        verdict.scale = values_[layout_.scale()];
        verdict.unexplainedShare = signal > 0.0 ? std::sqrt(misfit / signal) : 1.0;
        verdict.regions = regions;
        verdict.aboveStart = aboveStart_;
        verdict.pinned = pinned();
        verdict.undetermined = result.undetermined;
        result.reasons = verdict_reasons(verdict);
        result.converged = result.reasons.empty();
        for (const std::string& reason : result.reasons)
            result.message += (result.message.empty() ? "" : "; ") + reason;
        if (result.converged) result.message = summary_.message;
    }

    // The model's parameters, the system's line shape, the model's own, the scale.
    std::vector<int> listed;
    for (int k = 0; k <= layout_.eta(); ++k) listed.push_back(k);
    for (int k = 0; k < layout_.own; ++k) listed.push_back(layout_.own_shape(k));
    listed.push_back(layout_.scale());
    for (int k : listed) {
        if (!free_[k]) continue;
        if (k < layout_.spin && parameters_[k].logarithmic) {
            // The delta method: σ(q) = q·σ(ln q).
            const double q = std::exp(values_[k]);
            result.parameters.push_back({names_[k], std::exp(starts_[k]), q, q * u.stdError[k]});
            continue;
        }
        result.parameters.push_back({names_[k], starts_[k], values_[k], u.stdError[k]});
    }
    // The baseline is fitted about the regions' middle; reported about 0 Hz.
    const std::size_t total = values_.size();
    const double so = u.stdError[layout_.offset()], ss = u.stdError[layout_.slope()];
    const double offsetSlope = u.covariance[layout_.offset() * total + layout_.slope()];
    const double offsetError =
        std::isfinite(so) && std::isfinite(ss)
            ? std::sqrt(std::max(0.0, so * so + r * r * ss * ss - 2.0 * r * offsetSlope))
            : so;
    result.parameters.push_back({"baseline offset", starts_[layout_.offset()] - starts_[layout_.slope()] * r,
                                 o - s * r, offsetError});
    result.parameters.push_back({"baseline slope", starts_[layout_.slope()], s, ss});

    result.fitted = source_.system_at(layout_, values_.data());
    result.fitted.settings = request_.start.settings;
    result.fitted.settings.lineWidth = values_[layout_.width()];
    result.fitted.settings.gaussianShare = values_[layout_.eta()];
    result.modelHz = stage_.hz;
    result.model = model_.value();
    result.lineWidth = values_[layout_.width()];
    result.gaussianShare = values_[layout_.eta()];
    result.scale = values_[layout_.scale()];
    result.baselineOffset = o - s * r;
    result.baselineSlope = s;
    return result;
}

// The system's width and every own width: the parameters that are held while
// the stage's broadening hides them, held near their start by its prior, and
// bounded as a width.
std::vector<int> Fitter::width_parameters() const {
    std::vector<int> widths{layout_.width()};
    for (int k = 0; k < layout_.own; ++k)
        if (source_.own_shapes()[k].isWidth) widths.push_back(layout_.own_shape(k));
    return widths;
}

// The system's Gaussian share and every own share.
std::vector<int> Fitter::share_parameters() const {
    std::vector<int> shares{layout_.eta()};
    for (int k = 0; k < layout_.own; ++k)
        if (!source_.own_shapes()[k].isWidth) shares.push_back(layout_.own_shape(k));
    return shares;
}

// Ceres logs through glog, which writes warnings (a nearly rank-deficient
// Jacobian, logging before InitGoogleLogging) to standard error. Only fatal
// messages are let through; InitGoogleLogging is left to the program, as a
// second call would abort.
void quiet_solver_log() {
    static std::once_flag once;
    std::call_once(once, [] { FLAGS_minloglevel = google::GLOG_FATAL; });
}

}  // namespace

FitResult fit_model(const FitRequest& request, FitModel& model, const FitProgress* progress) {
    const auto started = std::chrono::steady_clock::now();
    quiet_solver_log();
    check_line_shape(request);
    Fitter fitter(request, model, progress);
    FitResult result = fitter.run();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

FitResult fit_spin_system(const FitRequest& request, const LineModel& model, const FitProgress* progress) {
    const std::vector<std::pair<double, double>> regions = checked_regions(request);
    check_line_shape(request);
    LineFitModel lines(request, model, regions);
    return fit_model(request, lines, progress);
}

FitResult fit_spin_system_analytic(const FitRequest& request, const FitProgress* progress) {
    const std::vector<std::pair<double, double>> regions = checked_regions(request);
    check_line_shape(request);
    LineFitModel lines(request, regions);
    return fit_model(request, lines, progress);
}

std::vector<double> model_spectrum(const SpinSystem& system, const LineModel& model,
                                   const std::vector<double>& hz, double scale, double offset,
                                   double slope) {
    // The fit's own model with nothing varying (every group's own shape held
    // at its value), at reference 0.
    LineFitModel lines(system, model);
    const ModelLayout layout{0, static_cast<int>(lines.own_shapes().size())};
    std::vector<double> parameters(static_cast<std::size_t>(layout.total()), 0.0);
    parameters[layout.width()] = system.settings.lineWidth;
    parameters[layout.eta()] = system.settings.gaussianShare;
    parameters[layout.scale()] = scale;
    parameters[layout.offset()] = offset;
    parameters[layout.slope()] = slope;
    for (int k = 0; k < layout.own; ++k) parameters[layout.own_shape(k)] = lines.own_shapes()[k].start;
    StageData stage;
    stage.hz = hz;
    std::vector<double> value;
    lines.evaluate(stage, layout, parameters.data(), 0.0, Differences::None, value, nullptr);
    return value;
}

}  // namespace tessaly
