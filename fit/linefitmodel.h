// The line model as a FitModel: the varied shifts and couplings of a spin
// system, the lines from the LineModel with finite-difference derivatives
// (linederivatives.h) or from the block path with analytic ones
// (analyticlines.h), each a pseudo-Voigt of the stage's profile in the
// shape its group takes (lineprofile.h, spectrummodel.h): the system's, or
// the group's own width and share (shapeparameters.h). Internal to the
// fitting library.
#ifndef TESSALY_FIT_LINEFITMODEL_H
#define TESSALY_FIT_LINEFITMODEL_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fit/fitmodel.h"
#include "fit/linederivatives.h"
#include "fit/lineprofile.h"
#include "fit/shapeparameters.h"
#include "fit/spectrummodel.h"
#include "fit/spinparameters.h"

namespace tessaly {

class LineFitModel : public FitModel {
  public:
    // Resolves the request's names against request.start over the regions
    // (see resolve_spin_parameters) and its groups' shapes (see
    // resolve_shape_parameters); throws FitError as they do. The lines are
    // computed at the measured frequency. `model` must outlive this object.
    LineFitModel(const FitRequest& request, const LineModel& model,
                 const std::vector<std::pair<double, double>>& regionsPpm);
    // The same with the block path's lines and their analytic derivatives.
    LineFitModel(const FitRequest& request, const std::vector<std::pair<double, double>>& regionsPpm);
    // `system` as it stands: nothing varies, every group's own shape is held
    // at its value, the lines are computed at the system's frequency.
    LineFitModel(const SpinSystem& system, const LineModel& model);
    LineFitModel(const LineFitModel&) = delete;
    LineFitModel& operator=(const LineFitModel&) = delete;

    const std::vector<ModelParameter>& parameters() const override { return parameters_; }
    const std::vector<OwnShapeParameter>& own_shapes() const override { return shapes_.own; }
    bool takes_system_width() const override { return takesWidth_; }
    bool takes_system_share() const override { return takesShare_; }
    std::vector<std::string> held_outside() const override { return set_.heldOutside; }
    void evaluate(const StageData& stage, const ModelLayout& layout, const double* values, double reference,
                  Differences differences, std::vector<double>& value,
                  std::vector<double>* jacobian) override;
    void hold(std::vector<bool> held) override { lines_->hold(std::move(held)); }
    void set_cancel(const std::atomic<bool>* cancel) override {
        cancel_ = cancel;
        lines_->set_cancel(cancel);
    }
    std::vector<int> sign_candidates(const double* values, double lineWidth, int most) const override;
    SpinSystem system_at(const ModelLayout& layout, const double* values) const override;

  private:
    // Lines from `model`, or analytic ones when it is null.
    LineFitModel(SpinParameterSet set, const FitRequest& request, const LineModel* model, double observeMHz);

    SpinParameterSet set_;
    ShapeParameterSet shapes_;
    ShapeClasses classes_;
    std::vector<ModelParameter> parameters_;
    bool takesWidth_ = false, takesShare_ = false;
    std::unique_ptr<LineSource> lines_;
    const std::atomic<bool>* cancel_ = nullptr;
    LineSet lineSet_;
    std::vector<LineProfile> profiles_;
};

}  // namespace tessaly

#endif
