// The seam between a fit's solver and what it fits: the parameters a model
// puts before the line width, Gaussian share, scale and baseline, the line
// shapes of its own it puts after them, and the model spectrum with its
// Jacobian at a stage's points. The line model (spin parameters through a
// line list, linefitmodel.h) is one; a model that computes the spectrum
// itself, as the exchange spectrum does, is another. fit_model runs the fit
// of fit.h, with everything it does beyond the model (stages, loss, standard
// errors, verdict, cancellation, progress), on any.
#ifndef TESSALY_FIT_FITMODEL_H
#define TESSALY_FIT_FITMODEL_H

#include <atomic>
#include <exception>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/spinparameters.h"
#include "fit/stagedata.h"

namespace tessaly {

// The solver's parameters: the model's (spin parameters of the line model),
// the system's width and share, scale, offset and slope, then the model's own
// widths and shares (FitModel::own_shapes).
struct ModelLayout {
    int spin = 0;
    int own = 0;
    int width() const { return spin; }
    int eta() const { return spin + 1; }
    int scale() const { return spin + 2; }
    int offset() const { return spin + 3; }
    int slope() const { return spin + 4; }
    int own_shape(int k) const { return spin + 5 + k; }
    int total() const { return spin + 5 + own; }
};

// A line width or Gaussian share that some of a model's lines take in place
// of the system's: in the line model a group's own (shapeparameters.h).
struct OwnShapeParameter {
    std::string name;  // "width:CH3", "gauss:CH3"
    int group = 0;     // the part of the model it shapes: the line model's index of the group
    bool isWidth = true;
    bool varies = false;  // else held at `start`
    double start = 0.0;   // Hz or η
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

// A shift or coupling of a system as a model's parameter, `hzPerPpm` the
// observed nucleus's frequency in MHz.
inline ModelParameter spin_model_parameter(const SpinParameter& p, double hzPerPpm) {
    ModelParameter m;
    m.name = p.name;
    m.start = p.start;
    m.lower = p.lower;
    m.upper = p.upper;
    m.hzPerUnit = p.isShift ? hzPerPpm : 1.0;
    m.unit = p.isShift ? "ppm" : "Hz";
    m.coupling = !p.isShift;
    return m;
}

class FitModel {
  public:
    virtual ~FitModel() = default;

    // In the solver's order, before the five of ModelLayout.
    virtual const std::vector<ModelParameter>& parameters() const = 0;

    // In the solver's order, after the five of ModelLayout: widths bounded and
    // staged as the system's is, shares in [0, 1]. None by default.
    virtual const std::vector<OwnShapeParameter>& own_shapes() const {
        static const std::vector<OwnShapeParameter> none;
        return none;
    }

    // Whether some line takes the system's width, and its share: one that no
    // line takes stays as started, whatever the request fits.
    virtual bool takes_system_width() const { return true; }
    virtual bool takes_system_share() const { return true; }

    // Names of parameters the request's defaults would vary that the model
    // holds at their start instead (the line model: shifts outside every
    // region), for FitResult::heldOutside.
    virtual std::vector<std::string> held_outside() const { return {}; }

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

    // The system at `values` in `layout`'s order: the model's parameters and
    // own shapes (the settings as started; the fit sets their width and share).
    virtual SpinSystem system_at(const ModelLayout& layout, const double* values) const = 0;
};

// The fit of fit_spin_system with `model` in place of the line model. Reads
// of `request`: data, regionsPpm, start.settings (line width), start's
// groups' own widths and shares (their bounds), fitWidth, fitGaussianShare,
// gaussianShare, loss, robustWhenNeeded, exploreSigns, broadeningHz; vary,
// fix, ties and the groups' shapes named are the model's to resolve. Throws as
// fit_spin_system does, and FitError when the model has nothing to vary and
// the line shape is fixed.
FitResult fit_model(const FitRequest& request, FitModel& model, const FitProgress* progress = nullptr);

}  // namespace tessaly

#endif
