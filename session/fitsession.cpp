/*
 * Builds a fit's request, runs the fit and words its outcome. fit_request moves the start to the
 * measured frequency; run_fit tries the analytic block path and otherwise fits with fit_lines,
 * which chooses its path for each system it is given. The two functions ending in _with_record
 * then copy standard errors and a FitRecord into the fitted system, finding each shift, coupling,
 * rate or population by the parameter's name. The report functions only read the result.
 */
#include "session/fitsession.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "session/measuredopen.h"
#include "simulation/blockspectrum.h"
#include "simulation/moleculelines.h"

namespace tessaly {

namespace {

// printf into a std::string; the report's columns are fixed widths.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the length the whole text would have had, so it is capped at 255, what the
    // buffer holds before its closing zero. A negative return, an error, gives an empty string.
    return std::string(buffer, n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), sizeof buffer - 1));
}

// The block path where it can go, being exact and the faster of the two for
// the small systems most fits are; the clusters only beyond it.
std::vector<StampedLine> fit_lines(const SpinSystem& system) {
    if (block_path_takes(resolve_spin_system(system))) return block_stamped_lines(system);
    return molecule_stamped_lines(system);
}

// Each member of a tie ("A-B=A-C") is a group label (its shift) or two
// labels joined by '-' (their coupling, in either order).
std::vector<std::string> tie_members(const std::string& name) {
    // A name without '=' skips the loop and comes back whole as the one member; "A-B=A-C" gives
    // "A-B" and then, after the loop, "A-C".
    std::vector<std::string> members;
    std::size_t begin = 0;
    for (std::size_t end; (end = name.find('=', begin)) != std::string::npos; begin = end + 1)
        members.push_back(name.substr(begin, end - begin));
    members.push_back(name.substr(begin));
    return members;
}

void attach_error(SpinSystem& system, const FittedParameter& parameter) {
    // An undetermined parameter has no finite error; the field then keeps what the system already
    // carried.
    if (!std::isfinite(parameter.stdError)) return;
    for (const std::string& member : tie_members(parameter.name)) {
        for (SpinGroup& group : system.groups)
            if (group.label == member) group.shiftError = parameter.stdError;
        for (GroupCoupling& c : system.couplings) {
            const std::string& a = system.groups[c.first].label;
            const std::string& b = system.groups[c.second].label;
            if (member == a + '-' + b || member == b + '-' + a) c.jError = parameter.stdError;
        }
    }
}

// The switch has no default, so a compiler that checks enums can point out a Loss added later.
// Until it is named here, it would be recorded as leastSquares.
const char* loss_name(Loss loss) {
    switch (loss) {
        case Loss::Cauchy:
            return "cauchy";
        case Loss::Huber:
            return "huber";
        case Loss::None:
            break;
    }
    return "leastSquares";
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // Fills the caller's own struct, where gmtime would hand out one shared by the whole process.
    // With a four-digit year the text takes 20 characters, well within the 32.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

FitRecord fit_record(const FitResult& result, const FitRequest& request) {
    FitRecord record;
    record.regionsPpm = request.regionsPpm;
    // Without regions the record names the span of the data, from the first ppm value to the last
    // in stored order. Without data either, it stays empty.
    if (record.regionsPpm.empty() && !request.data.ppm.empty())
        record.regionsPpm.emplace_back(request.data.ppm.front(), request.data.ppm.back());
    record.loss = loss_name(result.loss);
    record.lineWidth = result.lineWidth;
    record.gaussianShare = result.gaussianShare;
    record.residualPercent = result.residualPercent;
    record.converged = result.converged;
    record.reasons = result.reasons;
    // The message stands in as the only reason when a fit that did not converge lists none, so
    // that the record still says why.
    if (!result.converged && record.reasons.empty() && !result.message.empty())
        record.reasons.push_back(result.message);
    record.date = utc_now();
    return record;
}

}  // namespace

SpinSystem fitted_system_with_record(const FitResult& result, const FitRequest& request) {
    SpinSystem system = result.fitted;
    for (const FittedParameter& parameter : result.parameters) attach_error(system, parameter);
    system.fit = fit_record(result, request);
    return system;
}

ExchangeSystem fitted_exchange_with_record(const ExchangeFitResult& result, const FitRequest& request) {
    ExchangeSystem system = result.fitted;
    // Made once, before the loop, so that every species carries the same date.
    const FitRecord record = fit_record(result.fit, request);
    for (ExchangeSpecies& species : system.species) {
        // For a species S the prefix is "S:", so "S:A-B" reaches attach_error as "A-B". A species
        // without a label has an empty prefix, which every name matches and which cuts nothing.
        const std::string prefix = species.label.empty() ? std::string() : species.label + ':';
        // Taken by value, as the prefix is cut from the name below and the result must keep its
        // own.
        for (FittedParameter parameter : result.fit.parameters) {
            if (parameter.name.compare(0, prefix.size(), prefix) != 0) continue;
            parameter.name.erase(0, prefix.size());
            attach_error(species.system, parameter);
        }
        species.system.fit = record;
    }
    // A population's error is the other's too: they add up to 1.
    for (const FittedParameter& parameter : result.fit.parameters) {
        if (!std::isfinite(parameter.stdError)) continue;
        for (ExchangeProcess& p : system.processes)
            if (parameter.name == rate_parameter(p.label)) p.rateError = parameter.stdError;
        // Only with two species does one population settle the other: p and 1 - p shift by the
        // same amount, so they share one error. With any other number no population error is set
        // here.
        for (ExchangeSpecies& species : system.species)
            if (system.species.size() == 2 &&
                (parameter.name == population_parameter(system.species[0].label) ||
                 parameter.name == population_parameter(system.species[1].label)))
                species.populationError = parameter.stdError;
    }
    return system;
}

FitRequest fit_request(const SpinSystem& start, const MeasuredSpectrum& measured, std::string* note) {
    FitRequest request;
    request.start = at_measured_frequency(start, measured, note);
    // Read from the start as given, which is as good as the moved one: the move changes nothing
    // but the frequency.
    request.gaussianShare = start.settings.gaussianShare;
    request.data = measured;
    return request;
}

// The request is const, so a fit that leaves the block path begins again from the same start, with
// the same progress object. Exceptions other than SimulationLimitError go straight to the caller.
FitResult run_fit(const FitRequest& request, const FitProgress* progress) {
    if (block_path_takes(resolve_spin_system(request.start))) {
        try {
            return fit_spin_system_analytic(request, progress);
        } catch (const SimulationLimitError&) {
            // A varied coupling at 0 joins what the start keeps apart, and
            // the whole is beyond the block path: its clusters take it.
        }
    }
    return fit_spin_system(request, fit_lines, progress);
}

std::vector<double> fit_model_spectrum(const SpinSystem& system, const std::vector<double>& hz, double scale,
                                       double offset, double slope) {
    return model_spectrum(system, fit_lines, hz, scale, offset, slope);
}

std::string fit_report_table(const FitResult& result) {
    // '#' here and the blank that opens each row both take one column, so the fields line up and a
    // reader that skips '#' lines meets parameter rows only.
    std::string text = formatted("#%-23s %18s %18s %14s\n", "parameter", "start", "fitted", "std error");
    for (const FittedParameter& p : result.parameters)
        text += formatted(" %-23s %18.10g %18.10g %14.3g\n", p.name.c_str(), p.start, p.value, p.stdError);
    text += formatted(
        "# residual %.4g %% of the measured spectrum's norm over the regions; %d iterations, %.2f s; ",
        result.residualPercent, result.iterations, result.seconds);
    // Joined as strings rather than through formatted, whose 255 characters could cut a long
    // message short.
    text += (result.converged ? std::string("converged") : "NOT converged: " + result.message) + "\n";
    if (!result.lossReason.empty()) text += "# " + result.lossReason + "\n";
    if (!result.heldOutside.empty()) {
        text += "# held at their start, as no line of theirs falls in a region:";
        for (const std::string& name : result.heldOutside) text += " " + name;
        text += "\n";
    }
    for (const FittedCorrelation& c : result.correlations)
        text += formatted("# %s and %s correlated, r = %.3f\n", c.first.c_str(), c.second.c_str(), c.r);
    return text;
}

std::string fit_verdict(const FitResult& result) {
    // The reasons are sentences; inside this one they lose their full stop.
    std::string why = result.message;
    if (!why.empty() && why.back() == '.') why.pop_back();
    return (result.converged ? std::string("Converged") : "Not converged: " + why) +
           ", residual " + formatted("%.3g", result.residualPercent) +
           " % of the measured spectrum over the regions, " + std::to_string(result.iterations) +
           " iterations, " + formatted("%.2f", result.seconds) + " s.";
}

void apply_fit_names(FitRequest& request, const std::vector<std::string>& vary,
                     const std::vector<std::string>& fix) {
    // All that this function sets is reset first, so a second call replaces the names of the first
    // instead of adding to them. request.ties is not touched.
    request.vary.clear();
    request.varyWidth.clear();
    request.varyGaussianShare.clear();
    request.fix.clear();
    request.fitWidth = request.fitGaussianShare = true;
    for (const std::string& name : vary) {
        // rfind from position 0 can match only at the very start, so this tests for a prefix.
        // "width:" and "gauss:" are both six characters long, hence the same substr: "width:A"
        // gives "A".
        if (name.rfind("width:", 0) == 0)
            request.varyWidth.push_back(name.substr(6));
        else if (name.rfind("gauss:", 0) == 0)
            request.varyGaussianShare.push_back(name.substr(6));
        else
            request.vary.push_back(name);
    }
    for (const std::string& name : fix) {
        // Only the bare words are special in this list; "width:A" would go into request.fix as it
        // stands.
        if (name == "width")
            request.fitWidth = false;
        else if (name == "gauss")
            request.fitGaussianShare = false;
        else
            request.fix.push_back(name);
    }
}

std::vector<std::string> fit_names(const std::string& list) {
    std::vector<std::string> names;
    std::size_t begin = 0;
    // The <= lets the piece after the last comma through. When no comma is left, end becomes the
    // list's size and begin one more, which ends the loop. An empty list makes one pass and adds
    // nothing.
    while (begin <= list.size()) {
        std::size_t end = list.find(',', begin);
        if (end == std::string::npos) end = list.size();
        std::size_t first = begin, last = end;
        while (first < last && std::isspace(static_cast<unsigned char>(list[first]))) ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(list[last - 1]))) --last;
        // A piece of blanks alone has shrunk to first == last and is dropped: "A, ,B" gives "A"
        // and "B".
        if (last > first) names.push_back(list.substr(first, last - first));
        begin = end + 1;
    }
    return names;
}

}  // namespace tessaly
