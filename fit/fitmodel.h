// The seam between a fit's solver and what it fits: the parameters a model
// puts before the line width, Gaussian share, scale and baseline, and the
// model spectrum with its Jacobian at a stage's points. The line model (spin
// parameters through a line list, linefitmodel.h) is one; a model that
// computes the spectrum itself, as the exchange spectrum does, is another.
// fit_model runs the fit of fit.h, with everything it does beyond the model
// (stages, loss, standard errors, verdict, cancellation, progress), on any.
#ifndef TESSALY_FIT_FITMODEL_H
#define TESSALY_FIT_FITMODEL_H

#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/stagedata.h"

namespace tessaly {

// The solver's parameters: the model's (spin parameters of the line model),
// then five more.
struct ModelLayout {
    int spin = 0;
    int width() const { return spin; }
    int eta() const { return spin + 1; }
    int scale() const { return spin + 2; }
    int offset() const { return spin + 3; }
    int slope() const { return spin + 4; }
    int total() const { return spin + 5; }
};

// How the Jacobian is taken: not at all, by forward differences (while the
// solver iterates) or central ones (for the standard errors).
enum class Differences { None, Forward, Central };

// Thrown by an evaluation when the fit's cancel flag is set.
struct EvaluationCancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// One parameter of a model, in the solver's units.
struct ModelParameter {
    std::string name;
    double start = 0.0, lower = 0.0, upper = 0.0;
    // The Hz a unit change moves a line by, about; 0 for a parameter that
    // moves none (it then scales the priors and the zero check by 1 and is
    // judged undetermined by its singular value alone).
    double hzPerUnit = 1.0;
    const char* unit = "Hz";  // in sentences about its bounds
    // A coupling: held while the broadening exceeds twice its size (at least
    // 2 Hz), moved off 0 at the start, a candidate for sign restarts.
    bool coupling = false;
    // Held at every broadened stage: a quantity the blurred spectrum says
    // nothing reliable about (exchange rates, populations).
    bool heldWhileBroadened = false;
    // The solver works on ln(quantity); start, bounds and the reported value
    // and error are of the quantity itself (error by the delta method).
    bool logarithmic = false;
};

class FitModel {
  public:
    virtual ~FitModel() = default;

    // In the solver's order, before the five of ModelLayout.
    virtual const std::vector<ModelParameter>& parameters() const = 0;

    // value := the model at stage.hz for `values` in the layout's order
    // (offset + slope·(hz − reference) included); when `jacobian` is not null,
    // the row-major stage.hz.size() × layout.total() derivatives by
    // `differences`. Throws EvaluationCancelled once the cancel flag is set.
    virtual void evaluate(const StageData& stage, const ModelLayout& layout, const double* values,
                          double reference, Differences differences, std::vector<double>& value,
                          std::vector<double>* jacobian) = 0;

    // Parameters the solver holds constant for now (derivatives 0, at no
    // cost). Empty holds none.
    virtual void hold(std::vector<bool> held) = 0;

    // The flag read before every computation of the spectrum; null reads nothing.
    virtual void set_cancel(const std::atomic<bool>* cancel) = 0;

    // Indices of parameters worth a restart with the other sign, at most `most`.
    virtual std::vector<int> sign_candidates(const double* /*values*/, double /*lineWidth*/,
                                             int /*most*/) const {
        return {};
    }

    // The system at `values` (the model's parameters only; settings as started).
    virtual SpinSystem system_at(const double* values) const = 0;
};

// The fit of fit_spin_system with `model` in place of the line model. Reads
// of `request`: data, regionsPpm, start.settings (line width), fitWidth,
// fitGaussianShare, gaussianShare, loss, robustWhenNeeded, exploreSigns,
// broadeningHz; vary, fix and ties are the model's to resolve. Throws as
// fit_spin_system does, and FitError when the model has nothing to vary and
// the line shape is fixed.
FitResult fit_model(const FitRequest& request, FitModel& model, const FitProgress* progress = nullptr);

}  // namespace tessaly

#endif
