#include "fit/linefitmodel.h"

#include "fit/fitinput.h"
#include "fit/lineprofile.h"
#include "fit/signflips.h"
#include "fit/spectrummodel.h"

namespace tessaly {

namespace {

// The request's names resolved, the system moved to the measured frequency
// itself, so that a tolerated mismatch does not shift the lines.
SpinParameterSet resolved(const FitRequest& request,
                          const std::vector<std::pair<double, double>>& regionsPpm) {
    SpinParameterSet set =
        resolve_spin_parameters(request.start, request.vary, request.fix, request.ties, regionsPpm);
    set.system.settings.frequency *= request.data.observeMHz / observe_frequency(set.system);
    return set;
}

}  // namespace

LineFitModel::LineFitModel(const FitRequest& request, const LineModel& model,
                           const std::vector<std::pair<double, double>>& regionsPpm)
    : set_(resolved(request, regionsPpm)),
      withGaussianShare_(request.fitGaussianShare),
      lines_(model, set_.system, set_.varied, request.data.observeMHz) {
    for (const SpinParameter& p : set_.varied) {
        ModelParameter m;
        m.name = p.name;
        m.start = p.start;
        m.lower = p.lower;
        m.upper = p.upper;
        m.hzPerUnit = p.isShift ? request.data.observeMHz : 1.0;
        m.unit = p.isShift ? "ppm" : "Hz";
        m.coupling = !p.isShift;
        parameters_.push_back(m);
    }
}

void LineFitModel::evaluate(const StageData& stage, const ModelLayout& layout, const double* values,
                            double reference, Differences differences, std::vector<double>& value,
                            std::vector<double>* jacobian) {
    lines_.evaluate(values, jacobian ? differences : Differences::None, lineSet_);
    const LineProfile profile(values[layout.width()], values[layout.eta()], stage.broadening,
                              withGaussianShare_);
    evaluate_model(stage.hz, lineSet_, profile, layout, values, reference, value, jacobian);
}

std::vector<int> LineFitModel::sign_candidates(const double* values, double lineWidth, int most) const {
    return tessaly::sign_candidates(set_.system, set_.varied, values, lineWidth, most);
}

SpinSystem LineFitModel::system_at(const double* values) const {
    SpinSystem system = set_.system;
    apply_spin_parameters(system, set_.varied, values);
    return system;
}

}  // namespace tessaly
