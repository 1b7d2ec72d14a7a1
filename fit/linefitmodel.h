// The line model as a FitModel: the varied shifts and couplings of a spin
// system, the lines from the LineModel with finite-difference derivatives
// (linederivatives.h), each a pseudo-Voigt of the stage's profile
// (lineprofile.h, spectrummodel.h). Internal to the fitting library.
#ifndef TESSALY_FIT_LINEFITMODEL_H
#define TESSALY_FIT_LINEFITMODEL_H

#include <utility>
#include <vector>

#include "fit/fitmodel.h"
#include "fit/linederivatives.h"
#include "fit/spinparameters.h"

namespace tessaly {

class LineFitModel : public FitModel {
  public:
    // Resolves the request's names against request.start over the regions
    // (see resolve_spin_parameters; throws FitError as it does); the lines are
    // computed at the measured frequency. `model` must outlive this object.
    LineFitModel(const FitRequest& request, const LineModel& model,
                 const std::vector<std::pair<double, double>>& regionsPpm);
    LineFitModel(const LineFitModel&) = delete;
    LineFitModel& operator=(const LineFitModel&) = delete;

    const std::vector<ModelParameter>& parameters() const override { return parameters_; }
    void evaluate(const StageData& stage, const ModelLayout& layout, const double* values, double reference,
                  Differences differences, std::vector<double>& value,
                  std::vector<double>* jacobian) override;
    void hold(std::vector<bool> held) override { lines_.hold(std::move(held)); }
    void set_cancel(const std::atomic<bool>* cancel) override { lines_.set_cancel(cancel); }
    std::vector<int> sign_candidates(const double* values, double lineWidth, int most) const override;
    SpinSystem system_at(const double* values) const override;

  private:
    SpinParameterSet set_;
    std::vector<ModelParameter> parameters_;
    bool withGaussianShare_;
    LineDerivatives lines_;
    LineSet lineSet_;
};

}  // namespace tessaly

#endif
