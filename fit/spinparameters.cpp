#include "fit/spinparameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "fit/fiterror.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

// A shift (index = group) or a coupling (index = coupling); absent when a
// fixed name is a coupling the system does not have.
struct Quantity {
    bool isShift = true;
    int index = -1;
    bool operator<(const Quantity& o) const {
        return std::tie(isShift, index) < std::tie(o.isShift, o.index);
    }
    bool operator==(const Quantity& o) const { return isShift == o.isShift && index == o.index; }
};

std::string ppm_text(double ppm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", ppm);
    return text;
}

class NameResolver {
  public:
    explicit NameResolver(SpinSystem& system) : system_(system) {}

    // The quantity `name` names; an absent coupling is added at 0 when
    // `create`, else reported as index −1.
    Quantity resolve(const std::string& name, bool create) {
        if (const int g = group(name); g >= 0) return {true, g};
        for (std::size_t dash = name.find('-'); dash != std::string::npos; dash = name.find('-', dash + 1)) {
            const int a = group(name.substr(0, dash)), b = group(name.substr(dash + 1));
            if (a < 0 || b < 0 || a == b) continue;
            return {false, coupling(a, b, create)};
        }
        throw FitError("unknown parameter " + quoted_text(name) +
                       ": no group or pair of groups has that name");
    }

  private:
    int group(const std::string& label) const {
        int found = -1;
        for (int g = 0; g < static_cast<int>(system_.groups.size()); ++g) {
            if (system_.groups[g].label != label) continue;
            if (found >= 0) throw FitError("two groups are labelled '" + label + "'");
            found = g;
        }
        return found;
    }

    int coupling(int a, int b, bool create) {
        auto& couplings = system_.couplings;
        for (int c = 0; c < static_cast<int>(couplings.size()); ++c)
            if ((couplings[c].first == a && couplings[c].second == b) ||
                (couplings[c].first == b && couplings[c].second == a))
                return c;
        if (!create) return -1;
        couplings.push_back({a, b, 0.0});
        return static_cast<int>(couplings.size()) - 1;
    }

    SpinSystem& system_;
};

double value_of(const SpinSystem& system, Quantity q) {
    return q.isShift ? system.groups[q.index].shift : system.couplings[q.index].j;
}

void set_value(SpinSystem& system, Quantity q, double value) {
    if (q.isShift)
        system.groups[q.index].shift = value;
    else
        system.couplings[q.index].j = value;
}

// A named quantity: its name as the user wrote it (or as the default gives it).
struct Named {
    std::string name;
    Quantity q;
};

std::vector<Named> default_vary(const SpinSystem& system) {
    std::vector<Named> names;
    for (int g = 0; g < static_cast<int>(system.groups.size()); ++g)
        if (system.groups[g].nucleus == system.observe) names.push_back({system.groups[g].label, {true, g}});
    for (int c = 0; c < static_cast<int>(system.couplings.size()); ++c) {
        const GroupCoupling& k = system.couplings[c];
        names.push_back({system.groups[k.first].label + "-" + system.groups[k.second].label, {false, c}});
    }
    return names;
}

// Each tie as its quantities and the name of the joined parameter.
struct Tie {
    std::vector<Named> members;
    std::string name() const {
        std::string joined;
        for (const Named& m : members) joined += (joined.empty() ? "" : "=") + m.name;
        return joined;
    }
};

std::vector<Tie> resolve_ties(NameResolver& names, const std::vector<std::vector<std::string>>& ties) {
    std::vector<Tie> resolved;
    for (const auto& tie : ties) {
        if (tie.size() < 2) throw FitError("a tie needs two names or more");
        Tie t;
        for (const std::string& name : tie) t.members.push_back({name, names.resolve(name, true)});
        for (const Named& m : t.members)
            if (m.q.isShift != t.members.front().q.isShift)
                throw FitError("the tie " + quoted_text(t.name()) + " joins shifts and couplings");
        resolved.push_back(std::move(t));
    }
    // Ties sharing a quantity are one tie.
    for (std::size_t i = 0; i < resolved.size(); ++i)
        for (std::size_t k = i + 1; k < resolved.size();) {
            const auto shares =
                std::any_of(resolved[k].members.begin(), resolved[k].members.end(), [&](const Named& m) {
                    return std::any_of(resolved[i].members.begin(), resolved[i].members.end(),
                                       [&](const Named& n) { return n.q == m.q; });
                });
            if (!shares) {
                ++k;
                continue;
            }
            for (Named& m : resolved[k].members) resolved[i].members.push_back(std::move(m));
            resolved.erase(resolved.begin() + static_cast<long>(k));
            k = i + 1;
        }
    return resolved;
}

bool inside_a_region(double ppm, const std::vector<std::pair<double, double>>& regionsPpm) {
    return std::any_of(regionsPpm.begin(), regionsPpm.end(),
                       [ppm](const auto& r) { return ppm >= r.first && ppm <= r.second; });
}

void bound_shift(SpinParameter& p, const SpinSystem& system,
                 const std::vector<std::pair<double, double>>& regionsPpm) {
    for (int g : p.members)
        if (system.groups[g].nucleus != system.observe)
            throw FitError("the shift of '" + system.groups[g].label + "' belongs to " +
                           system.groups[g].nucleus + ", which this spectrum (" + system.observe +
                           ") does not observe");
    for (const auto& [low, high] : regionsPpm)
        if (p.start >= low && p.start <= high) {
            p.lower = low;
            p.upper = high;
            return;
        }
    throw FitError("the shift of '" + p.name + "' (" + ppm_text(p.start) +
                   " ppm) lies outside every fitted region; fix it or add a region around it");
}

void bound_coupling(SpinParameter& p) {
    if (std::abs(p.start) > limits::kMaxCoupling)
        throw FitError("the coupling '" + p.name + "' starts beyond ±1000 Hz");
    p.lower = -limits::kMaxCoupling;
    p.upper = limits::kMaxCoupling;
}

}  // namespace

SpinParameterSet resolve_spin_parameters(const SpinSystem& start, const std::vector<std::string>& vary,
                                         const std::vector<std::string>& fix,
                                         const std::vector<std::vector<std::string>>& ties,
                                         const std::vector<std::pair<double, double>>& regionsPpm) {
    SpinParameterSet set{start, {}};
    NameResolver names(set.system);
    std::vector<Named> varied = vary.empty() ? default_vary(start) : std::vector<Named>{};
    for (const std::string& name : vary) {
        const Quantity q = names.resolve(name, true);
        varied.push_back({name, q});
    }
    const std::vector<Tie> tied = resolve_ties(names, ties);
    std::vector<Quantity> fixed;
    for (const std::string& name : fix) fixed.push_back(names.resolve(name, false));

    // A quantity stands for its tie, whose members all take the first's value.
    const auto tie_of = [&](Quantity q) -> const Tie* {
        for (const Tie& t : tied)
            for (const Named& m : t.members)
                if (m.q == q) return &t;
        return nullptr;
    };
    for (const Tie& t : tied)
        for (const Named& m : t.members)
            set_value(set.system, m.q, value_of(set.system, t.members.front().q));
    const auto is_fixed = [&](Quantity q) { return std::find(fixed.begin(), fixed.end(), q) != fixed.end(); };

    std::vector<Quantity> done;
    for (const Named& v : varied) {
        const Tie* tie = tie_of(v.q);
        const std::vector<Named> members = tie ? tie->members : std::vector<Named>{v};
        if (std::find(done.begin(), done.end(), members.front().q) != done.end()) continue;
        done.push_back(members.front().q);
        if (std::any_of(members.begin(), members.end(), [&](const Named& m) { return is_fixed(m.q); }))
            continue;
        SpinParameter p;
        p.name = tie ? tie->name() : v.name;
        p.isShift = v.q.isShift;
        for (const Named& m : members)
            if (std::find(p.members.begin(), p.members.end(), m.q.index) == p.members.end())
                p.members.push_back(m.q.index);
        p.start = value_of(set.system, members.front().q);
        if (p.isShift && vary.empty() && !tie && !regionsPpm.empty() && !inside_a_region(p.start, regionsPpm)) {
            set.heldOutside.push_back(p.name);
            continue;
        }
        if (p.isShift)
            bound_shift(p, set.system, regionsPpm);
        else
            bound_coupling(p);
        set.varied.push_back(std::move(p));
    }
    return set;
}

void apply_spin_parameters(SpinSystem& system, const std::vector<SpinParameter>& varied,
                           const double* values) {
    for (std::size_t k = 0; k < varied.size(); ++k)
        for (int m : varied[k].members) set_value(system, {varied[k].isShift, m}, values[k]);
}

}  // namespace tessaly
