/*
 * Fits the shifts, couplings, rates, populations and line width of an exchanging system by handing
 * fit_model a FitModel whose spectrum comes from exchange_modes. The constructor sorts the
 * requested names into species, rates and populations and lays them out as one flat list, where
 * parameters_[k], slots_[k] and values[k] share an index. For an evaluation the values go through
 * exchange_at into a complete system, through spectrum into intensities, and through evaluate into
 * model values and a Jacobian. After the fit, the reported values are put back into solver terms
 * and run through exchange_at once more to give the fitted system.
 */
#include "exchange/exchangefit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/exchangefile.h"
#include "exchange/exchangespectrum.h"
#include "fit/fitinput.h"
#include "fit/fitmodel.h"
#include "fit/spinparameters.h"
#include "fit/stagedata.h"
#include "simulation/limits.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

// The step is in Hz although the parameter is in ppm; derivative_step divides by the observe
// frequency, so at 500 MHz a shift moves by 2e-6 ppm.
constexpr double kShiftStepHz = 1e-3;
constexpr double kCouplingStep = 1e-3;  // Hz
constexpr double kWidthStep = 1e-4;     // relative
constexpr double kLogRateStep = 1e-4;
constexpr double kPopulationStep = 1e-5;
// Keeps both populations of a pair away from 0, since the reverse rate divides by a population.
constexpr double kLeastPopulation = 1e-4;
const std::string kRatePrefix = "rate:", kPopulationPrefix = "population:";

// A text shorter than the prefix compares unequal, and the bare prefix "rate:" matches and leaves
// an empty label.
bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Being noreturn lets the two look-ups below end in a call to it without a return value.
[[noreturn]] void unknown(const std::string& name, const std::string& what) {
    throw FitError("unknown parameter " + quoted_text(name) + ": " + what);
}

// The name must already start with kRatePrefix: "rate:flip" looks up "flip". Labels are unique
// once check_exchange_system has passed, so the first match is the only one.
int process_named(const ExchangeSystem& system, const std::string& name) {
    const std::string label = name.substr(kRatePrefix.size());
    for (std::size_t p = 0; p < system.processes.size(); ++p)
        if (system.processes[p].label == label) return static_cast<int>(p);
    unknown(name, "no exchange process has that label");
}

// An unlabelled species is skipped, so an empty label finds nothing. `name` serves only the
// message, while `label` is what is searched for.
int species_named(const ExchangeSystem& system, const std::string& name, const std::string& label) {
    for (std::size_t s = 0; s < system.species.size(); ++s)
        if (!system.species[s].label.empty() && system.species[s].label == label) return static_cast<int>(s);
    unknown(name, "no species has the label " + quoted_text(label));
}

// The names of one species' shifts and couplings, without the species' label.
struct SpeciesNames {
    // Entries have lost their prefix: "ax:Me1-Me2" is kept under species ax as "Me1-Me2", the form
    // resolve_spin_parameters takes.
    std::vector<std::string> vary, fix;
    std::vector<std::vector<std::string>> ties;
};

// What one of the model's parameters stands for.
struct Slot {
    // The kind decides both the derivative step and how exchange_at uses the value; spin values
    // reach their system through sets_ and firsts_ instead.
    enum Kind { Spin, Rate, Population } kind;
    int index;  // process (Rate) or species (Population); Spin: the species
};

// Evaluations overwrite the scratch vectors and modes_, so one object serves one evaluation at a
// time.
class ExchangeFitModel : public FitModel {
  public:
    ExchangeFitModel(const ExchangeSystem& start, const FitRequest& request,
                     const std::vector<std::pair<double, double>>& regionsPpm);

    // The order is fixed at construction: the spin parameters species by species, then the rates,
    // then the populations.
    const std::vector<ModelParameter>& parameters() const override { return parameters_; }
    void evaluate(const StageData& stage, const ModelLayout& layout, const double* values, double reference,
                  Differences differences, std::vector<double>& value,
                  std::vector<double>* jacobian) override;
    // Flags go by parameter index; parameters beyond the end of a shorter vector count as free.
    void hold(std::vector<bool> held) override { held_ = std::move(held); }
    // The flag is borrowed, not owned, and must live as long as evaluations run; null means that
    // nothing can cancel them.
    void set_cancel(const std::atomic<bool>* cancel) override { cancel_ = cancel; }
    // Gives the first species only, at the start's line width, because the fitted width is not
    // among the model's own parameters.
    SpinSystem system_at(const ModelLayout& /*layout*/, const double* values) const override {
        return exchange_at(values, base_.settings().lineWidth).species.front().system;
    }
    std::vector<std::string> held_outside() const override;

    // The system at the model's `values` and line width `width`.
    ExchangeSystem exchange_at(const double* values, double width) const;

  private:
    std::string species_prefix(int s) const {
        return named_species_ ? base_.species[s].label + ":" : std::string();
    }
    void split_names(const FitRequest& request, std::vector<SpeciesNames>& species, std::vector<int>& rates,
                     std::vector<int>& populations, std::vector<int>& fixedRates) const;
    void refuse_unknown_labels(const FitRequest& request) const;
    void add_spin_parameters(const std::vector<SpeciesNames>& names, bool defaults,
                             const std::vector<std::pair<double, double>>& regionsPpm);
    void add_rate(int process);
    void add_population(int species);
    void spectrum(const StageData& stage, const double* values, double width, std::vector<double>& out);
    double derivative_step(int k, const double* values, int width, double& lower, double& upper) const;

    // The start at the request's settings and with the spin systems resolve_spin_parameters
    // returned; exchange_at copies it, so whatever does not vary keeps its value from here.
    ExchangeSystem base_;
    bool named_species_;
    double observeMHz_;
    // Refers to the request's own vector, so the request must outlive the model.
    const std::vector<double>& dataHz_;
    std::vector<std::pair<double, double>> regionsHz_;
    // Holds an entry even for a species that varies nothing, so that the species index works here
    // and in firsts_.
    std::vector<SpinParameterSet> sets_;  // per species
    std::vector<int> firsts_;             // per species: its first spin parameter
    // Grows together with parameters_: code that adds to one must add to the other, or the indices
    // drift apart.
    std::vector<Slot> slots_;
    std::vector<ModelParameter> parameters_;
    std::vector<bool> held_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::vector<double> point_, base0_, plus_, minus_, full_;
    std::vector<ExchangeMode> modes_;
};

ExchangeFitModel::ExchangeFitModel(const ExchangeSystem& start, const FitRequest& request,
                                   const std::vector<std::pair<double, double>>& regionsPpm)
    : base_(start),
      named_species_(!start.species.front().label.empty()),
      observeMHz_(request.data.observeMHz),
      dataHz_(request.data.hz) {
    // Comes before the names are resolved, since the look-ups rely on unique labels and the rates
    // and populations on lying in range.
    check_exchange_system(start);
    for (const auto& [low, high] : regionsPpm) regionsHz_.emplace_back(low * observeMHz_, high * observeMHz_);
    // Every species at the request's settings, moved to the measured
    // frequency itself as the line model's system is.
    SpectrumSettings settings = request.start.settings;
    // observe_frequency needs a system with the request's settings, hence the copy. With a
    // settings frequency of 400, an observe frequency of 100 and data measured at 101, the
    // settings move to 400·101/100 = 404.
    SpinSystem probe = start.species.front().system;
    probe.settings = settings;
    settings.frequency *= observeMHz_ / observe_frequency(probe);
    for (ExchangeSpecies& species : base_.species) species.system.settings = settings;

    std::vector<SpeciesNames> names(base_.species.size());
    std::vector<int> rates, populations, fixedRates;
    split_names(request, names, rates, populations, fixedRates);
    add_spin_parameters(names, request.vary.empty(), regionsPpm);
    // With nothing named, the rates that start above 0 vary unless fixed. A rate of 0 stays out
    // because its logarithm does not exist.
    if (request.vary.empty())
        for (int p = 0; p < static_cast<int>(base_.processes.size()); ++p)
            if (base_.processes[p].rate > 0.0 &&
                std::find(fixedRates.begin(), fixedRates.end(), p) == fixedRates.end())
                rates.push_back(p);
    for (int p : rates) add_rate(p);
    for (int s : populations) add_population(s);
}

// Goes through vary before fix, so a rate or population named in both ends up held. Fixed rates
// are also returned on their own, because the constructor adds the default rates only afterwards
// and must leave these out.
void ExchangeFitModel::split_names(const FitRequest& request, std::vector<SpeciesNames>& species,
                                   std::vector<int>& rates, std::vector<int>& populations,
                                   std::vector<int>& fixedRates) const {
    // The species a spin parameter's name belongs to, and the name within it.
    const auto spin_name = [&](const std::string& name) -> std::pair<int, std::string> {
        if (!named_species_) return {0, name};
        // The first colon ends the species' label: "ax:A-B" splits into "ax" and "A-B".
        const std::size_t colon = name.find(':');
        if (colon == std::string::npos)
            throw FitError("the parameter " + quoted_text(name) +
                           " needs its species in a system of several: name it as SPECIES:" + name);
        return {species_named(base_, name, name.substr(0, colon)), name.substr(colon + 1)};
    };
    const auto population_species = [&](const std::string& name) {
        const int count = static_cast<int>(base_.species.size());
        if (count == 1)
            throw FitError(quoted_text(name) + ": a system of one species has no population to fit");
        const int s = species_named(base_, name, name.substr(kPopulationPrefix.size()));
        if (count > 2)
            throw FitError(quoted_text(name) + ": a population can be fitted with two species only (with " +
                           std::to_string(count) +
                           ", one population does not say how the others share the rest)");
        return s;
    };
    // Runs first so that all unknown rate and population labels appear in one message; the
    // look-ups below would stop at the first.
    refuse_unknown_labels(request);
    for (const std::string& name : request.vary) {
        if (starts_with(name, kRatePrefix)) {
            const int p = process_named(base_, name);
            // The negated comparison would refuse a NaN as well as 0.
            if (!(base_.processes[p].rate > 0.0))
                throw FitError(quoted_text(name) +
                               " starts at 0 s⁻¹; give it a positive start (the fit works on its logarithm)");
            if (std::find(rates.begin(), rates.end(), p) == rates.end()) rates.push_back(p);
        } else if (starts_with(name, kPopulationPrefix)) {
            const int s = population_species(name);
            // Naming the same population twice is accepted quietly. This test has to precede the
            // next one, which would otherwise report the repeat as two different populations.
            if (std::find(populations.begin(), populations.end(), s) != populations.end()) continue;
            if (!populations.empty())
                throw FitError("the populations of the two species add up to 1: vary one of them, not both");
            populations.push_back(s);
        } else {
            const auto [s, inner] = spin_name(name);
            species[s].vary.push_back(inner);
        }
    }
    for (const std::string& name : request.fix) {
        if (starts_with(name, kRatePrefix)) {
            const int p = process_named(base_, name);
            fixedRates.push_back(p);
            rates.erase(std::remove(rates.begin(), rates.end(), p), rates.end());
        } else if (starts_with(name, kPopulationPrefix)) {
            const int s = population_species(name);
            populations.erase(std::remove(populations.begin(), populations.end(), s), populations.end());
        } else {
            const auto [s, inner] = spin_name(name);
            species[s].fix.push_back(inner);
        }
    }
    for (const std::vector<std::string>& tie : request.ties) {
        std::vector<std::string> inner;
        // -1 means that no member has been seen yet; an empty tie leaves it so and is dropped
        // after the loop.
        int s = -1;
        for (const std::string& name : tie) {
            if (starts_with(name, kRatePrefix) || starts_with(name, kPopulationPrefix))
                throw FitError("the tie " + quoted_text(name) +
                               " names a rate or population; only shifts and couplings are tied");
            const auto [t, member] = spin_name(name);
            if (s >= 0 && t != s) throw FitError("a tie joins quantities of one species only");
            s = t;
            inner.push_back(member);
        }
        if (s >= 0) species[s].ties.push_back(inner);
    }
}

// Every rate and population named in vary or fix whose label names nothing,
// all of them in one message.
void ExchangeFitModel::refuse_unknown_labels(const FitRequest& request) const {
    std::string unknownNames;
    // Only rates and populations are judged here; spin names count as known and are resolved
    // later, within their species.
    const auto check = [&](const std::string& name) {
        bool known = true;
        if (starts_with(name, kRatePrefix)) {
            const std::string label = name.substr(kRatePrefix.size());
            known = std::any_of(base_.processes.begin(), base_.processes.end(),
                                [&](const ExchangeProcess& p) { return p.label == label; });
        } else if (starts_with(name, kPopulationPrefix) && base_.species.size() > 1) {
            // (one species has no population at all: said below)
            const std::string label = name.substr(kPopulationPrefix.size());
            known = std::any_of(base_.species.begin(), base_.species.end(), [&](const ExchangeSpecies& sp) {
                return !label.empty() && sp.label == label;
            });
        }
        if (!known) unknownNames += (unknownNames.empty() ? "" : ", ") + quoted_text(name);
    };
    for (const std::string& name : request.vary) check(name);
    for (const std::string& name : request.fix) check(name);
    if (!unknownNames.empty())
        throw FitError("unknown parameter" +
                       std::string(unknownNames.find(',') == std::string::npos ? " " : "s ") + unknownNames +
                       ": no exchange process (rate:) or species (population:) has that label");
}

// Resolves the species one at a time and appends their varied parameters, so those of one species
// form an unbroken run from firsts_[s], as exchange_at needs. It is a reference into base_ that is
// updated, not a copy.
void ExchangeFitModel::add_spin_parameters(const std::vector<SpeciesNames>& names, bool defaults,
                                           const std::vector<std::pair<double, double>>& regionsPpm) {
    for (int s = 0; s < static_cast<int>(base_.species.size()); ++s) {
        SpinSystem& system = base_.species[s].system;
        SpeciesNames n = names[s];
        // A species none of whose spin parameters is named varies none of
        // them, unless nothing is named at all (then all of them vary).
        if (!defaults && n.vary.empty()) {
            // No parameters are added, but sets_ and firsts_ still get their entries; the empty
            // run makes exchange_at change nothing in this species.
            if (n.ties.empty()) {
                sets_.push_back({system, {}, {}});
                firsts_.push_back(static_cast<int>(parameters_.size()));
                continue;
            }
            // Species named only through a tie: an empty list would make every shift and coupling
            // vary, so the tie's first member is named in its place.
            n.vary.push_back(n.ties.front().front());
        }
        SpinParameterSet set = resolve_spin_parameters(system, n.vary, n.fix, n.ties, regionsPpm);
        system = set.system;
        // Taken before the loop appends anything, so it is the index of this species' first
        // parameter.
        firsts_.push_back(static_cast<int>(parameters_.size()));
        for (const SpinParameter& p : set.varied) {
            ModelParameter m = spin_model_parameter(p, observeMHz_);
            m.name = species_prefix(s) + m.name;
            parameters_.push_back(m);
            slots_.push_back({Slot::Spin, s});
        }
        // Moved only now, because the loop above still reads set.varied.
        sets_.push_back(std::move(set));
    }
}

// Each species' shifts held outside every region, named as the parameters are.
std::vector<std::string> ExchangeFitModel::held_outside() const {
    std::vector<std::string> names;
    for (int s = 0; s < static_cast<int>(sets_.size()); ++s)
        for (const std::string& name : sets_[s].heldOutside) names.push_back(species_prefix(s) + name);
    return names;
}

// The rate must be above 0 here, which split_names and the constructor's default loop see to. A
// rate of 40 s⁻¹ becomes a start of ln 40 ≈ 3.689, and the bounds are logarithms too.
void ExchangeFitModel::add_rate(int process) {
    ModelParameter m;
    m.name = rate_parameter(base_.processes[process].label);
    m.start = std::log(base_.processes[process].rate);
    m.lower = std::log(limits::kSlowestFittedRate);
    // Its way back stays computable at the start's populations (a varied
    // population keeps above kLeastPopulation, where that cannot bite).
    const double fastest = fastest_rate(base_, base_.processes[process]);
    m.upper = std::log(fastest);
    m.hzPerUnit = 0.0;
    m.unit = "s⁻¹";
    m.heldWhileBroadened = true;
    m.logarithmic = true;
    // A positive rate can still fall outside: 1e-4 s⁻¹ passes the test for 0 but lies below the
    // slowest fitted rate of 1e-3. The message gives rates, not logarithms.
    if (!(m.start >= m.lower && m.start <= m.upper))
        throw FitError(quoted_text(m.name) + " must start between " +
                       message_number(limits::kSlowestFittedRate) + " and " + message_number(fastest) +
                       " s⁻¹");
    parameters_.push_back(m);
    slots_.push_back({Slot::Rate, process});
}

void ExchangeFitModel::add_population(int species) {
    ModelParameter m;
    m.name = population_parameter(base_.species[species].label);
    m.start = base_.species[species].population;
    m.lower = kLeastPopulation;
    // The other species takes 1 − p, so this bound keeps that one at kLeastPopulation or above.
    m.upper = 1.0 - kLeastPopulation;
    m.hzPerUnit = 0.0;
    m.unit = "";
    m.heldWhileBroadened = true;
    // A start beyond the bounds is moved rather than refused: 0.00005 becomes 0.0001.
    m.start = std::clamp(m.start, m.lower, m.upper);
    parameters_.push_back(m);
    slots_.push_back({Slot::Population, species});
}

// Works on a copy of base_, so evaluations leave no trace in each other. `values` is in solver
// terms, with rates as logarithms, and must cover all of parameters_.
ExchangeSystem ExchangeFitModel::exchange_at(const double* values, double width) const {
    ExchangeSystem system = base_;
    for (std::size_t s = 0; s < system.species.size(); ++s) {
        apply_spin_parameters(system.species[s].system, sets_[s].varied, values + firsts_[s]);
        system.species[s].system.settings.lineWidth = width;
    }
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (slots_[k].kind == Slot::Rate) system.processes[slots_[k].index].rate = std::exp(values[k]);
        if (slots_[k].kind != Slot::Population) continue;
        const int s = slots_[k].index;
        system.species[s].population = values[k];
        // 1 - s turns 0 into 1 and 1 into 0, which holds because split_names refuses a population
        // unless there are exactly two species. A value of 0.6 for the first gives the second 0.4.
        system.species[1 - s].population = 1.0 - values[k];
    }
    return system;
}

void ExchangeFitModel::spectrum(const StageData& stage, const double* values, double width,
                                std::vector<double>& out) {
    // Polled once per spectrum, so a cancelled fit also stops between the columns of a Jacobian.
    if (cancel_ && cancel_->load()) throw EvaluationCancelled();
    modes_ = exchange_modes(exchange_at(values, width));
    if (!(stage.broadening > 0.0)) {
        spectrum_at(out, modes_, stage.hz);
        return;
    }
    // The convolution at a point draws on its neighbours, so the model is first computed at all
    // measured points and then reduced to the stage's own by make_stage, as the data are.
    spectrum_at(full_, modes_, dataHz_);
    out = make_stage(dataHz_, full_, regionsHz_, stage.broadening, 0.0).y;
}

// The step of parameter k (the model's, or the width at index `width`) and its bounds.
double ExchangeFitModel::derivative_step(int k, const double* values, int width, double& lower,
                                         double& upper) const {
    // The width is no entry of parameters_ or slots_, so it must be dealt with before either is
    // indexed. Its step is relative: 1e-4 Hz at a width of 1 Hz.
    if (k == width) {
        lower = 0.0;
        upper = limits::kMaxLineWidth;
        return kWidthStep * values[k];
    }
    lower = parameters_[k].lower;
    upper = parameters_[k].upper;
    switch (slots_[k].kind) {
        case Slot::Rate:
            return kLogRateStep;
        case Slot::Population:
            return kPopulationStep;
        case Slot::Spin:
            break;
    }
    return parameters_[k].coupling ? kCouplingStep : kShiftStepHz / observeMHz_;
}

// Fills `value` with one entry per stage point and, when `jacobian` is not null, a row-major
// matrix of points by layout.total(). Spectra are the main cost: one for the values, then one per
// free column, or two with central differences.
void ExchangeFitModel::evaluate(const StageData& stage, const ModelLayout& layout, const double* values,
                                double reference, Differences differences, std::vector<double>& value,
                                std::vector<double>* jacobian) {
    const std::size_t m = stage.hz.size();
    const int total = layout.total();
    spectrum(stage, values, values[layout.width()], base0_);
    const double scale = values[layout.scale()], offset = values[layout.offset()],
                 slope = values[layout.slope()];
    value.resize(m);
    // The slope acts on the distance from `reference`, so the offset is the baseline's height
    // there.
    for (std::size_t i = 0; i < m; ++i)
        value[i] = scale * base0_[i] + offset + slope * (stage.hz[i] - reference);
    if (!jacobian) return;
    jacobian->assign(m * total, 0.0);
    // Scale, offset and slope enter linearly, so their columns are exact and need no further
    // spectrum.
    for (std::size_t i = 0; i < m; ++i) {
        double* row = &(*jacobian)[i * total];
        row[layout.scale()] = base0_[i];
        row[layout.offset()] = 1.0;
        row[layout.slope()] = stage.hz[i] - reference;
    }
    if (differences == Differences::None) return;
    point_.assign(values, values + total);
    for (int k = 0; k <= layout.width(); ++k) {
        // A held parameter keeps its column of zeros and costs no spectrum. The width, last in
        // this loop, is not covered by held_.
        if (k < layout.spin && k < static_cast<int>(held_.size()) && held_[k]) continue;
        double lower, upper;
        const double h = derivative_step(k, values, layout.width(), lower, upper);
        const double v = values[k];
        // Falls back to a one-sided step where either neighbour would cross a bound, even when
        // central differences are asked for.
        const bool central = differences == Differences::Central && v - h >= lower && v + h <= upper;
        // With a population at its upper bound of 0.9999 the step becomes -1e-5; span carries the
        // same sign, so the quotient still has the right one.
        const double up = v + h <= upper ? h : -h;  // a forward step stays within the bounds
        const int w = layout.width();
        point_[k] = v + up;
        // The width is read from point_, not from `values`, so that the step reaches the spectrum
        // when k is the width itself.
        spectrum(stage, point_.data(), point_[w], plus_);
        double span = up;
        if (central) {
            point_[k] = v - h;
            spectrum(stage, point_.data(), point_[w], minus_);
            span = 2.0 * h;
        } else {
            // The unshifted spectrum is already there, which saves the second calculation.
            minus_ = base0_;
        }
        // Must be restored before the next column, which would otherwise be taken at a shifted
        // point.
        point_[k] = v;
        for (std::size_t i = 0; i < m; ++i)
            (*jacobian)[i * total + k] = scale * (plus_[i] - minus_[i]) / span;
    }
}

}  // namespace

// The inverse of process_named: the name it builds leads back to the process with that label.
std::string rate_parameter(const std::string& processLabel) {
    return kRatePrefix + processLabel;
}

std::string population_parameter(const std::string& speciesLabel) {
    return kPopulationPrefix + speciesLabel;
}

ExchangeFitResult fit_exchange_system(const ExchangeSystem& start, const FitRequest& request,
                                      const FitProgress* progress) {
    // The exchange spectrum gives every line one Lorentzian width.
    if (!request.varyWidth.empty() || !request.varyGaussianShare.empty() || request.shapePerGroup)
        throw FitError(
            "a system under exchange has one line width for all its lines: a group's own "
            "width or Gaussian share is not fitted");
    // The copy drops the Gaussian share, which this spectrum lacks. It also has to stay alive as
    // long as the model, which refers to its data.
    FitRequest exchangeRequest = request;
    exchangeRequest.fitGaussianShare = false;
    exchangeRequest.gaussianShare = 0.0;
    const std::vector<std::pair<double, double>> regions = checked_regions(exchangeRequest);
    ExchangeFitModel model(start, exchangeRequest, regions);
    ExchangeFitResult out;
    out.fit = fit_model(exchangeRequest, model, progress);
    // The model's values in the solver's terms, from the reported ones.
    std::vector<double> values;
    // Reported rates are k itself while exchange_at takes ln k: 25 s⁻¹ goes in as 3.219 and comes
    // out as 25 again. The fit's parameters are read in the model's order.
    for (std::size_t k = 0; k < model.parameters().size(); ++k) {
        const double v = out.fit.parameters[k].value;
        values.push_back(model.parameters()[k].logarithmic ? std::log(v) : v);
    }
    out.fitted = model.exchange_at(values.data(), out.fit.lineWidth);
    // Gives the species one common set of settings, as the file's rules demand.
    for (ExchangeSpecies& species : out.fitted.species) species.system.settings = out.fit.fitted.settings;
    return out;
}

}  // namespace tessaly
