/*
 * Turns a list of single protons and their pairwise couplings into one molecule whose equivalent
 * protons are merged into groups. The protons are read first, because couplings are stored by
 * position in that list rather than by ID, and the grouping and averaging steps index both tables
 * with the same positions. The finished molecule must then pass the general spin-system check
 * before it is returned. Bad input leaves through an exception, so no half-built molecule reaches
 * the caller.
 */
#include "simulation/gissmofile.h"

#include <cmath>
#include <utility>

#include "simulation/spinsystemfile.h"
#include "simulation/spinsystemrules.h"
#include "text/json.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

using json::Value;
using rules::fail;
using rules::field;

struct Proton {
    long id;
    double shift;
};

const Value& member(const Value& object, const char* key, const std::string& place) {
    const Value* v = object.find(key);
    if (!v) fail(place, std::string("missing field \"") + key + '"');
    return *v;
}

double number(const Value& object, const char* key, const std::string& place) {
    const Value& v = member(object, key, place);
    if (!v.is_number() || !std::isfinite(v.number())) fail(field(place, key), "must be a number");
    return v.number();
}

// The bound of 1e9 keeps the cast within a 32-bit long, and the floor test lets 7.0 pass as 7
// while 7.5 is refused.
long whole(const Value& object, const char* key, const std::string& place) {
    const double v = number(object, key, place);
    if (v != std::floor(v) || std::fabs(v) > 1e9) fail(field(place, key), "must be a whole number");
    return static_cast<long>(v);
}

const Value::Array& list(const Value& top, const char* key) {
    const Value& v = member(top, key, {});
    if (!v.is_array()) fail(key, "must be an array");
    return v.items();
}

std::vector<Proton> read_protons(const Value& top) {
    std::vector<Proton> protons;
    const char* key = "chemical shift";
    const std::size_t count = list(top, key).size();
    // More protons than a molecule may hold spins ½ would never make one; the
    // coupling table is n² before that is known.
    if (count > static_cast<std::size_t>(limits::kMaxSpinEquivalents))
        fail(key, std::to_string(count) + " protons listed; at most " +
                      std::to_string(limits::kMaxSpinEquivalents) + " are possible");
    for (const Value& item : list(top, key)) {
        // A pass either appends one proton or throws, so protons.size() is also the index of the
        // item being read.
        const std::string place = rules::item(key, protons.size());
        if (!item.is_object()) fail(place, "must be an object");
        refuse_unknown_fields(item, {"ID", "value"}, place);
        const Proton p{whole(item, "ID", place), number(item, "value", place)};
        for (const Proton& q : protons)
            if (q.id == p.id) fail(field(place, "ID"), std::to_string(p.id) + " is given twice");
        protons.push_back(p);
    }
    if (protons.empty()) fail(key, "lists no proton");
    return protons;
}

// Maps a file ID to the position that indexes the proton list and the coupling table: with IDs 7,
// 8 and 10, ID 10 gives 2. The first match wins, which is unambiguous because read_protons refuses
// repeated IDs.
std::size_t proton_index(const std::vector<Proton>& protons, long id, const std::string& place) {
    for (std::size_t k = 0; k < protons.size(); ++k)
        if (protons[k].id == id) return k;
    fail(place, "no proton has ID " + std::to_string(id));
}

// J[i·n + k], with whether the file gives the pair.
struct Couplings {
    std::size_t n;
    std::vector<double> j;
    // Kept apart from j, where a listed coupling of 0 Hz and an unlisted pair look the same.
    std::vector<bool> given;
};

Couplings read_couplings(const Value& top, const std::vector<Proton>& protons) {
    const std::size_t n = protons.size();
    Couplings c{n, std::vector<double>(n * n, 0.0), std::vector<bool>(n * n, false)};
    const char* key = "J-coupling";
    // Without the field the zero table stands and no pair counts as given.
    if (!top.find(key)) return c;
    std::size_t index = 0;
    for (const Value& item : list(top, key)) {
        const std::string place = rules::item(key, index++);
        if (!item.is_object()) fail(place, "must be an object");
        refuse_unknown_fields(item, {"ID1", "ID2", "value"}, place);
        const std::size_t a = proton_index(protons, whole(item, "ID1", place), field(place, "ID1"));
        const std::size_t b = proton_index(protons, whole(item, "ID2", place), field(place, "ID2"));
        if (a == b) fail(place, "couples a proton with itself");
        // Both orders of a pair are marked below, so 7 with 10 followed by 10 with 7 is caught
        // here as well.
        if (c.given[a * n + b]) fail(place, "the pair is coupled twice");
        const double j = number(item, "value", place);
        // The table is kept symmetric, so joins can compare whole rows and mean_coupling can read
        // a pair in either order. With three protons, the pair at positions 0 and 2 fills entries
        // 2 and 6.
        c.j[a * n + b] = c.j[b * n + a] = j;
        c.given[a * n + b] = c.given[b * n + a] = true;
    }
    return c;
}

// Whether proton p is equivalent to every member of `group`: the shifts
// agree, and so do the couplings to every proton outside the group (those
// among its members do not count: a methyl file may list only some of them).
bool joins(const std::vector<Proton>& protons, const Couplings& c, std::size_t p,
           const std::vector<std::size_t>& group, const EquivalenceTolerance& tolerance) {
    std::vector<bool> inside(c.n, false);
    // p is marked too: otherwise its own diagonal entry, which is zero, would be compared with the
    // coupling between m and p.
    inside[p] = true;
    for (std::size_t m : group) inside[m] = true;
    for (std::size_t m : group) {
        // p is held against the members one by one, not against their mean, so small steps cannot
        // chain. With a tolerance of 0.001 ppm, shifts of 1.0000, 1.0008 and 1.0016 let the second
        // join the first but keep the third out.
        if (std::fabs(protons[p].shift - protons[m].shift) > tolerance.shiftPpm) return false;
        for (std::size_t k = 0; k < c.n; ++k)
            if (!inside[k] && std::fabs(c.j[p * c.n + k] - c.j[m * c.n + k]) > tolerance.couplingHz) return false;
    }
    return true;
}

// Groups come out ordered by their first member and are never empty, which mean_coupling and
// parse_gissmo rely on when they read the first member.
std::vector<std::vector<std::size_t>> equivalence_groups(const std::vector<Proton>& protons, const Couplings& c,
                                                         const EquivalenceTolerance& tolerance) {
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t p = 0; p < protons.size(); ++p) {
        std::vector<std::size_t>* joined = nullptr;
        for (auto& g : groups)
            if (joins(protons, c, p, g, tolerance)) {
                // The pointer stays valid because groups grows only when no group was joined.
                joined = &g;
                break;
            }
        if (joined)
            joined->push_back(p);
        else
            groups.push_back({p});
    }
    return groups;
}

std::string group_label(const std::vector<Proton>& protons, const std::vector<std::size_t>& members) {
    std::string label = "H";
    for (std::size_t k = 0; k < members.size(); ++k)
        label += (k ? "/" : "") + std::to_string(protons[members[k]].id);
    return label;
}

// The mean coupling between two groups, and whether any pair of them is given.
std::pair<double, bool> mean_coupling(const Couplings& c, const std::vector<std::size_t>& g,
                                      const std::vector<std::size_t>& h) {
    // Summing and dividing can round, so equal couplings are returned as read rather than as a
    // computed mean. Unequal ones, say 7.30 and 7.24 Hz, give 7.27.
    const double first = c.j[g[0] * c.n + h[0]];
    double sum = 0.0;
    bool given = false, equal = true;
    for (std::size_t a : g)
        for (std::size_t b : h) {
            sum += c.j[a * c.n + b];
            // One listed pair is enough to count the two groups as coupled; unlisted pairs enter
            // the mean as 0 Hz.
            given = given || c.given[a * c.n + b];
            equal = equal && c.j[a * c.n + b] == first;
        }
    return {equal ? first : sum / static_cast<double>(g.size() * h.size()), given};
}

// Starting y after x visits a pair once and skips the diagonal, so a group of one proton adds no
// note.
void note_inside(ImportedMolecule& out, const Couplings& c, const std::vector<std::size_t>& g,
                 const std::string& label) {
    std::string values;
    for (std::size_t x = 0; x < g.size(); ++x)
        for (std::size_t y = x + 1; y < g.size(); ++y)
            if (c.given[g[x] * c.n + g[y]]) values += (values.empty() ? "" : ", ") + message_number(c.j[g[x] * c.n + g[y]]);
    if (!values.empty())
        out.notes.push_back("the couplings inside group " + quoted_text(label) + " (" + values +
                            " Hz) are dropped: couplings among equivalent nuclei do not show in the spectrum");
}

}  // namespace

// Looks for the field without checking what it holds, so a file with a malformed proton list is
// still recognised and parse_gissmo can say what is wrong with it.
bool is_gissmo_text(std::string_view text) {
    try {
        const Value top = json::parse(text);
        return top.is_object() && top.find("chemical shift");
    } catch (const json::ParseError&) {
        return false;
    }
}

ImportedMolecule parse_gissmo(std::string_view text, const std::string& label,
                              const EquivalenceTolerance& tolerance) {
    const Value top = spin_system_file_object(text, {"chemical shift", "J-coupling"});
    const std::vector<Proton> protons = read_protons(top);
    const Couplings c = read_couplings(top, protons);
    const auto groups = equivalence_groups(protons, c, tolerance);
    ImportedMolecule out;
    out.molecule.label = label;
    for (const auto& g : groups) {
        SpinGroup& group = out.molecule.groups.emplace_back();
        group.label = group_label(protons, g);
        group.count = static_cast<int>(g.size());
        bool equal = true;
        for (std::size_t m : g) {
            group.shift += protons[m].shift / static_cast<double>(g.size());
            equal = equal && protons[m].shift == protons[g[0]].shift;
        }
        // Replaces the possibly rounded sum by the exact shift when the members agree.
        if (equal) group.shift = protons[g[0]].shift;
        note_inside(out, c, g, group.label);
    }
    for (std::size_t a = 0; a < groups.size(); ++a)
        for (std::size_t b = a + 1; b < groups.size(); ++b) {
            const auto [j, given] = mean_coupling(c, groups[a], groups[b]);
            // A listed 0 Hz coupling is kept, while groups with no listed pair get no entry. The
            // indices a and b fit molecule.groups because it was filled in the same order.
            if (given) out.molecule.couplings.push_back({static_cast<int>(a), static_cast<int>(b), j});
        }
    // The check works on a spin system, so the molecule is copied into a temporary mixture and
    // converted; only the exception it may throw matters.
    Mixture check;
    check.molecules.push_back(out.molecule);
    check_spin_system(molecule_system(check, 0));
    return out;
}

}  // namespace tessaly
