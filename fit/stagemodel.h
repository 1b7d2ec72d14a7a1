// The model of one stage as the solver sees it: one residual block per
// measured point (so the robust loss acts point by point), all reading one
// shared evaluation of the whole model.
//
// StageModel keeps the model and its Jacobian at the last parameters it was
// asked for; every PointResidual of an evaluation asks with the same values,
// so the model (a line list, or a spectrum) is computed once per evaluation,
// the Jacobian only when the solver wants it. It also keeps the value at the
// parameters before those: a step the solver tries and rejects, or a cancel
// inside it, then leaves the best point's model at hand. Not thread-safe: the solver
// must run on one thread. An exception of the model is kept (the residuals
// then report failure to the solver, which cannot pass exceptions) and
// rethrown by the caller through rethrow_model_error.
#ifndef TESSALY_FIT_STAGEMODEL_H
#define TESSALY_FIT_STAGEMODEL_H

#include <ceres/cost_function.h>

#include <exception>
#include <vector>

#include "fit/fitmodel.h"
#include "fit/stagedata.h"

namespace tessaly {

class StageModel {
  public:
    // `model` must outlive this object. `reference` is the baseline's origin, Hz.
    StageModel(FitModel& model, ModelLayout layout, double reference);

    // Compares from now on with `stage`, which must outlive its use, its
    // Jacobian by differences of the given kind.
    void set_stage(const StageData& stage, Differences differences);
    // The same stage, its Jacobian by other differences: the values kept stay.
    void set_differences(Differences differences);
    const StageData& stage() const { return *stage_; }
    const ModelLayout& layout() const { return layout_; }

    // Brings the model (and the Jacobian when asked) to `parameters` in the
    // layout's order. False when the model threw.
    bool update(const double* parameters, bool withJacobian);
    bool update(const double* const* parameterBlocks, bool withJacobian);

    const std::vector<double>& value() const { return value_; }
    const std::vector<double>& jacobian() const { return jacobian_; }  // row-major, points × layout.total()
    void rethrow_model_error() const;

  private:
    FitModel& model_;
    ModelLayout layout_;
    double reference_;
    const StageData* stage_ = nullptr;
    Differences differences_ = Differences::Central;
    std::vector<double> at_, gathered_;
    bool valid_ = false, hasJacobian_ = false;
    std::vector<double> value_, jacobian_;
    std::vector<double> previousAt_, previousValue_;  // the value before value_'s
    bool previousValid_ = false;
    std::exception_ptr error_;
};

// y_i − model_i for one point of the stage, one parameter block of size 1 per
// solver parameter.
class PointResidual : public ceres::CostFunction {
  public:
    PointResidual(StageModel& model, std::size_t point);
    bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override;

  private:
    StageModel& model_;
    std::size_t point_;
};

}  // namespace tessaly

#endif
