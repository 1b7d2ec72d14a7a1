/*
 * Turns the names of a fit request into bounded solver parameters and writes solver values back
 * into a spin system. Names resolve to shifts or couplings of a working copy of the start, which
 * may gain couplings on the way. Ties are then merged and their values levelled, and each varied
 * quantity that is not held becomes one parameter, shared by its whole tie. The limits of a shift
 * come from the regions in which its groups' lines stand, worked out beforehand from the start.
 * Quantities are kept as indices, so groups and couplings must keep their positions from resolving
 * to applying.
 */
#include "fit/spinparameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "fit/fiterror.h"
#include "simulation/grouplineshapes.h"
#include "simulation/linelist.h"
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

// Keeps a reference to the system and may append couplings to it, so the system must outlive the
// resolver. Groups are not touched and couplings only grow at the end, so indices handed out
// earlier stay valid.
class NameResolver {
  public:
    explicit NameResolver(SpinSystem& system) : system_(system) {}

    // The quantity `name` names; an absent coupling is added at 0 when
    // `create`, else reported as index −1.
    Quantity resolve(const std::string& name, bool create) {
        // A group label equal to the whole name wins over reading the name as a pair: a group
        // labelled "A-B" hides the coupling of A and B.
        if (const int g = group(name); g >= 0) return {true, g};
        // Labels may contain dashes themselves, so each dash is tried as the split from the left.
        // With groups "H-1" and "B", the name "H-1-B" fails as "H" and "1-B", then resolves as
        // "H-1" and "B".
        for (std::size_t dash = name.find('-'); dash != std::string::npos; dash = name.find('-', dash + 1)) {
            const int a = group(name.substr(0, dash)), b = group(name.substr(dash + 1));
            // A group has no coupling with itself, so "A-A" finds no split and ends in the error
            // below.
            if (a < 0 || b < 0 || a == b) continue;
            return {false, coupling(a, b, create)};
        }
        throw FitError("unknown parameter " + quoted_text(name) +
                       ": no group or pair of groups has that name");
    }

  private:
    // Returns −1 for an unknown label. The scan goes on after a match, because a second group of
    // the same label makes the name ambiguous and must throw.
    int group(const std::string& label) const {
        int found = -1;
        for (int g = 0; g < static_cast<int>(system_.groups.size()); ++g) {
            if (system_.groups[g].label != label) continue;
            if (found >= 0) throw FitError("two groups are labelled '" + label + "'");
            found = g;
        }
        return found;
    }

    // The order of the two groups does not matter: "A-B" and "B-A" give the same index, so naming
    // both cannot create two couplings.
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

// The index must be a real one; the −1 of an absent fixed coupling is only compared, not read
// through here.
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

// What varies when the request names nothing: the shifts of the observed nucleus and every
// coupling the start lists, whatever nuclei it joins.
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

// Names are resolved with creation on, so a tie may bring in couplings the system lacks.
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
            // Members are appended without dropping repeats, so a shared quantity stands in the
            // list twice; its index is made unique when the parameter is built.
            for (Named& m : resolved[k].members) resolved[i].members.push_back(std::move(m));
            resolved.erase(resolved.begin() + static_cast<long>(k));
            // The grown tie may now share a quantity with one already passed, so the search
            // restarts. For {A,B}, {C,D}, {B,C}, the first takes in the third through B, and only
            // then meets {C,D} through C.
            k = i + 1;
        }
    return resolved;
}

bool inside(double ppm, const std::pair<double, double>& region) {
    return ppm >= region.first && ppm <= region.second;
}

// The lines as the line table lists them: lines closer than a tenth of the
// line width merged into one at their weighted mean (a group's equivalent
// transitions, which the cluster path lists one by one, are one line).
std::vector<StampedLine> merged_lines(std::vector<StampedLine> lines, double lineWidth) {
    std::sort(lines.begin(), lines.end(),
              [](const StampedLine& a, const StampedLine& b) { return a.frequency < b.frequency; });
    const double within = 0.1 * lineWidth;
    std::vector<StampedLine> merged;
    double weighted = 0.0, weight = 0.0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        weighted += std::abs(lines[l].amplitude) * lines[l].frequency;
        weight += std::abs(lines[l].amplitude);
        // Neighbours are compared, not the ends of the run, so a chain merges whole: at a line
        // width of 1 Hz, lines at 0, 0.08 and 0.16 Hz become one.
        if (l + 1 < lines.size() && lines[l + 1].frequency - lines[l].frequency <= within) continue;
        // The merged amplitude is the sum of absolute values, so it is not negative. A run of zero
        // weight takes the frequency of its last line, which avoids 0/0.
        merged.push_back({weight, weight > 0.0 ? weighted / weight : lines[l].frequency});
        weighted = weight = 0.0;
    }
    return merged;
}

// Per group of `system`, whether each region sees it (see the header).
std::vector<std::vector<bool>> regions_seeing(const SpinSystem& system,
                                              const std::vector<std::pair<double, double>>& regionsPpm,
                                              const std::vector<StampedLine>& startLines) {
    std::vector<std::vector<bool>> seen(system.groups.size(), std::vector<bool>(regionsPpm.size(), false));
    if (startLines.empty()) {
        for (std::size_t g = 0; g < system.groups.size(); ++g)
            for (std::size_t r = 0; r < regionsPpm.size(); ++r)
                seen[g][r] = inside(system.groups[g].shift, regionsPpm[r]);
        return seen;
    }
    const std::vector<StampedLine> lines = merged_lines(startLines, system.settings.lineWidth);
    double strongest = 0.0;
    for (const StampedLine& line : lines) strongest = std::max(strongest, line.amplitude);
    const double cut = LineListOptions{}.minRelative * strongest;
    const std::vector<int> groups = line_groups(system, lines);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Written as a negated comparison so that a NaN amplitude is skipped too.
        if (groups[l] < 0 || !(lines[l].amplitude >= cut)) continue;
        // Hz divided by the spectrometer frequency in MHz gives ppm: 2800 Hz at 400 MHz is 7 ppm.
        const double ppm = lines[l].frequency / system.settings.frequency;
        for (std::size_t r = 0; r < regionsPpm.size(); ++r)
            if (inside(ppm, regionsPpm[r])) seen[static_cast<std::size_t>(groups[l])][r] = true;
    }
    return seen;
}

bool seen_anywhere(const std::vector<bool>& regions) {
    return std::find(regions.begin(), regions.end(), true) != regions.end();
}

// For a tie, every member must belong to the observed nucleus, but one member seen by one region
// is enough to bound the parameter.
void bound_shift(SpinParameter& p, const SpinSystem& system,
                 const std::vector<std::pair<double, double>>& regionsPpm,
                 const std::vector<std::vector<bool>>& seen) {
    for (int g : p.members)
        if (system.groups[g].nucleus != system.observe)
            throw FitError("the shift of '" + system.groups[g].label + "' belongs to " +
                           system.groups[g].nucleus + ", which this spectrum (" + system.observe +
                           ") does not observe");
    bool any = false;
    // The limits grow outward from the start, so the start always lies within them. A start of 7.2
    // seen by (7.0, 7.1) and (7.3, 7.4) gets 7.0 to 7.4, the gap included.
    p.lower = p.upper = p.start;
    for (int g : p.members)
        for (std::size_t r = 0; r < regionsPpm.size(); ++r) {
            if (!seen[static_cast<std::size_t>(g)][r]) continue;
            any = true;
            p.lower = std::min(p.lower, regionsPpm[r].first);
            p.upper = std::max(p.upper, regionsPpm[r].second);
        }
    if (!any)
        throw FitError("the shift of '" + p.name + "' (" + ppm_text(p.start) +
                       " ppm) has no line in any fitted region; fix it or add a region around its lines");
}

// Both signs are allowed, so a coupling added at 0 can move either way. A start outside the limits
// is refused instead of being clamped.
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
                                         const std::vector<std::pair<double, double>>& regionsPpm,
                                         const std::vector<StampedLine>& startLines) {
    SpinParameterSet set{start, {}, {}};
    // Taken from the untouched start, because the lines were computed from its shifts before ties
    // level them.
    const std::vector<std::vector<bool>> seen = regions_seeing(start, regionsPpm, startLines);
    NameResolver names(set.system);
    std::vector<Named> varied = vary.empty() ? default_vary(start) : std::vector<Named>{};
    for (const std::string& name : vary) {
        const Quantity q = names.resolve(name, true);
        varied.push_back({name, q});
    }
    const std::vector<Tie> tied = resolve_ties(names, ties);
    std::vector<Quantity> fixed;
    // Resolved last, so a coupling that `vary` or a tie has just added is found and held. One
    // still absent gets index −1, which equals no varied or tied quantity and so has no effect.
    for (const std::string& name : fix) fixed.push_back(names.resolve(name, false));

    // A quantity stands for its tie, whose members all take the first's value.
    const auto tie_of = [&](Quantity q) -> const Tie* {
        for (const Tie& t : tied)
            for (const Named& m : t.members)
                if (m.q == q) return &t;
        return nullptr;
    };
    // Applies to every tie, also one that is fixed or not varied: A=B with shifts 7.2 and 7.4 puts
    // both at 7.2.
    for (const Tie& t : tied)
        for (const Named& m : t.members)
            set_value(set.system, m.q, value_of(set.system, t.members.front().q));
    const auto is_fixed = [&](Quantity q) { return std::find(fixed.begin(), fixed.end(), q) != fixed.end(); };

    std::vector<Quantity> done;
    for (const Named& v : varied) {
        const Tie* tie = tie_of(v.q);
        const std::vector<Named> members = tie ? tie->members : std::vector<Named>{v};
        // The first member stands for the tie, so varying both A and B under A=B, or naming A
        // twice, yields one parameter.
        if (std::find(done.begin(), done.end(), members.front().q) != done.end()) continue;
        done.push_back(members.front().q);
        // One fixed member holds the whole tie, at the first member's value.
        if (std::any_of(members.begin(), members.end(), [&](const Named& m) { return is_fixed(m.q); }))
            continue;
        SpinParameter p;
        p.name = tie ? tie->name() : v.name;
        p.isShift = v.q.isShift;
        for (const Named& m : members)
            if (std::find(p.members.begin(), p.members.end(), m.q.index) == p.members.end())
                p.members.push_back(m.q.index);
        p.start = value_of(set.system, members.front().q);
        // Only an untied shift of the default set is quietly held; one named or tied goes on to
        // bound_shift, which throws when no region sees it.
        if (p.isShift && vary.empty() && !tie && !regionsPpm.empty() &&
            !seen_anywhere(seen[static_cast<std::size_t>(v.q.index)])) {
            set.heldOutside.push_back(p.name);
            continue;
        }
        if (p.isShift)
            bound_shift(p, set.system, regionsPpm, seen);
        else
            bound_coupling(p);
        set.varied.push_back(std::move(p));
    }
    return set;
}

// `values` holds one number per parameter in the order of `varied`, ppm for shifts and Hz for
// couplings. Each member of a tie gets the same number, which keeps the tie exact throughout the
// fit.
void apply_spin_parameters(SpinSystem& system, const std::vector<SpinParameter>& varied,
                           const double* values) {
    for (std::size_t k = 0; k < varied.size(); ++k)
        for (int m : varied[k].members) set_value(system, {varied[k].isShift, m}, values[k]);
}

}  // namespace tessaly
