/*
 * Shares one model evaluation among the Ceres cost functions of a stage, one per point. The first
 * residual asked at new parameters evaluates the whole stage; the others read their entry from the
 * kept result. A stage must be set before any update.
 */
#include "fit/stagemodel.h"

#include <algorithm>

namespace tessaly {

StageModel::StageModel(FitModel& model, ModelLayout layout, double reference)
    : model_(model),
      layout_(layout),
      reference_(reference),
      at_(layout.total()),
      gathered_(layout.total()),
      previousAt_(layout.total()) {}

void StageModel::set_stage(const StageData& stage, Differences differences) {
    // Only the address is kept, so the stage must outlive its use here.
    stage_ = &stage;
    differences_ = differences;
    valid_ = false;
    previousValid_ = false;
}

void StageModel::set_differences(Differences differences) {
    // The value stays usable; only the derivatives depend on this setting.
    if (differences != differences_) hasJacobian_ = false;
    differences_ = differences;
}

bool StageModel::update(const double* parameters, bool withJacobian) {
    const bool same = valid_ && std::equal(at_.begin(), at_.end(), parameters);
    if (same && (hasJacobian_ || !withJacobian)) return true;
    if (!same && !withJacobian && previousValid_ &&
        std::equal(previousAt_.begin(), previousAt_.end(), parameters)) {
        // Back to the point before: its value is kept, its Jacobian is not.
        at_.swap(previousAt_);
        value_.swap(previousValue_);
        // After the swap the point just left is the previous one, usable only if its evaluation
        // had succeeded.
        previousValid_ = valid_;
        valid_ = true;
        hasJacobian_ = false;
        return true;
    }
    // The value in hand is kept before it is recomputed, also at the same
    // point for its Jacobian: a cancel in that evaluation leaves it usable.
    if (valid_) {
        // Skipped after a failed evaluation, so the last good value stays in the previous slot.
        at_.swap(previousAt_);
        value_.swap(previousValue_);
        previousValid_ = true;
    }
    std::copy(parameters, parameters + layout_.total(), at_.begin());
    valid_ = false;
    try {
        model_.evaluate(*stage_, layout_, at_.data(), reference_, differences_, value_,
                        withJacobian ? &jacobian_ : nullptr);
    } catch (...) {
        // Kept for rethrow_model_error; the solver sees only a false return.
        error_ = std::current_exception();
        return false;
    }
    valid_ = true;
    hasJacobian_ = withJacobian;
    return true;
}

bool StageModel::update(const double* const* parameterBlocks, bool withJacobian) {
    for (int k = 0; k < layout_.total(); ++k) gathered_[k] = parameterBlocks[k][0];
    return update(gathered_.data(), withJacobian);
}

void StageModel::rethrow_model_error() const {
    if (error_) std::rethrow_exception(error_);
}

PointResidual::PointResidual(StageModel& model, std::size_t point) : model_(model), point_(point) {
    set_num_residuals(1);
    mutable_parameter_block_sizes()->assign(model.layout().total(), 1);
}

bool PointResidual::Evaluate(double const* const* parameters, double* residuals, double** jacobians) const {
    if (!model_.update(parameters, jacobians != nullptr)) return false;
    // Measured minus model, hence the minus sign on the derivatives below.
    residuals[0] = model_.stage().y[point_] - model_.value()[point_];
    if (!jacobians) return true;
    const int total = model_.layout().total();
    // Rows are points: with 5 parameters, point 3 starts at entry 15.
    const double* row = &model_.jacobian()[point_ * total];
    // Ceres passes null for a block whose derivative it does not need.
    for (int k = 0; k < total; ++k)
        if (jacobians[k]) jacobians[k][0] = -row[k];
    return true;
}

}  // namespace tessaly
