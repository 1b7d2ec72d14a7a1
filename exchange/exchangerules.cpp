/*
 * Holds the rules of the exchange file as separate checks on a system already built, where the
 * first broken rule throws an error naming its field. The checks that take an index compare that
 * entry with earlier ones, so going through the entries in order reports a duplicate at its later
 * place. Species come before processes: check_process reads the first species' spins on behalf of
 * all and divides by populations, which check_same_spins and check_species_values must have
 * passed.
 */
#include "exchange/exchangerules.h"

#include <cmath>

#include "simulation/fitrecordfile.h"
#include "simulation/spinsystemfile.h"
#include "simulation/spinsystemrules.h"
#include "text/quoting.h"

namespace tessaly::exchange_rules {

namespace {

using rules::fail;
using rules::field;

std::string spin_text(const SpinGroup& group) {
    return quoted_text(group.label) + " is " + std::to_string(group.count) + " " + group.nucleus +
           (group.count == 1 ? " spin" : " spins");
}

// Checks pair k against the spins and against pairs 0 to k-1 of the same process. The range test
// comes first because the labels and counts are then read by these indices.
void check_swap(const ExchangeSystem& system, const ExchangeProcess& process, std::size_t k,
                const std::string& place) {
    const std::vector<SpinGroup>& groups = system.species.front().system.groups;
    const GroupSwap& swap = process.swaps[k];
    const std::string pair = rules::item("swap", k);
    const int size = static_cast<int>(groups.size());
    for (const int g : {swap.first, swap.second})
        if (g < 0 || g >= size) fail(field(place, pair.c_str()), "names a spin that does not exist");
    const std::string second = field(place, pair.c_str()) + "[1]";
    const SpinGroup &a = groups[swap.first], &b = groups[swap.second];
    if (swap.first == swap.second) fail(second, "swaps " + quoted_text(a.label) + " with itself");
    if (a.count != b.count || a.nucleus != b.nucleus)
        fail(second,
             spin_text(b) + ", " + spin_text(a) + "; the two of a pair must match in nucleus and count");
    // Each side of the pair is compared with both spins of the earlier pairs. After ["Me1",
    // "Me2"], a pair ["Me2", "Me3"] fails at swap[1][0], because a spin can go to one place only
    // in a single process.
    for (int side = 0; side < 2; ++side)
        for (std::size_t e = 0; e < k; ++e)
            for (const int g : {process.swaps[e].first, process.swaps[e].second})
                if (g == (side ? swap.second : swap.first))
                    fail(field(place, pair.c_str()) + '[' + std::to_string(side) + ']',
                         quoted_text(groups[g].label) + " is already swapped in this process");
}

void check_transfer(const ExchangeSystem& system, int index, const std::string& place) {
    const ExchangeProcess& p = system.processes[index];
    const int species = static_cast<int>(system.species.size());
    const std::string between = field(place, "between");
    if (!species_form(system)) fail(between, "the file lists no species to exchange between");
    if (p.from >= species || p.to < 0 || p.to >= species)
        fail(between, "names a species that does not exist");
    if (p.from == p.to)
        fail(between, "names species " + quoted_text(system.species[p.from].label) + " twice");
    // Compares the two species without regard to direction, since a process already implies its
    // way back: after ax to eq, a process from eq to ax is refused as well.
    for (int k = 0; k < index; ++k) {
        const ExchangeProcess& e = system.processes[k];
        if (!e.mutual() && std::min(e.from, e.to) == std::min(p.from, p.to) &&
            std::max(e.from, e.to) == std::max(p.from, p.to))
            fail(between, "species " + quoted_text(system.species[p.from].label) + " and " +
                              quoted_text(system.species[p.to].label) + " already exchange in " +
                              rules::item("exchange", k));
    }
    // A rate of 40 s⁻¹ from a population of 0.6 to one of 0.4 runs back at 40·0.6/0.4 = 60 s⁻¹. A
    // small target population can thus break the limit even when the rate itself is allowed.
    const double back = reverse_rate(system, p);
    if (!(back <= limits::kMaxReverseRate))
        fail(field(place, "rate"),
             "the way back from " + quoted_text(system.species[p.to].label) + " runs at " + message_number(back) +
                 " s⁻¹ (the rate times the populations' ratio), beyond the " +
                 message_number(limits::kMaxReverseRate) +
                 " s⁻¹ the spectrum can be computed at; give that species a larger population or the "
                 "process a slower rate");
}

}  // namespace

// False only for a single species without a label, which is written in the plain form.
bool species_form(const ExchangeSystem& system) {
    return system.species.size() != 1 || !system.species.front().label.empty();
}

// Puts the species in front of an error from inside it: "spins[2].shift: ..." becomes
// "species[1].spins[2].shift: ...".
void rethrow_within_species(int index, const std::exception& e) {
    throw SpinSystemFileError(rules::item("species", index) + '.' + e.what());
}

// `nested` tells whether the species stands in a "species" list. Without one there is no label or
// population to read, so the population must be exactly 1.
void check_species_values(const ExchangeSystem& system, int index, bool nested) {
    const std::string place = rules::item("species", index);
    const ExchangeSpecies& species = system.species[index];
    if (!nested) {
        if (species.population != 1.0) fail("species", "one species without a label has population 1");
        return;
    }
    rules::check_label_text(species.label, field(place, "label"));
    for (int k = 0; k < index; ++k)
        if (system.species[k].label == species.label)
            fail(field(place, "label"), "duplicate label " + quoted_text(species.label));
    if (!std::isfinite(species.population)) fail(field(place, "population"), "must be a finite number");
    // The flag shuts out the lower end: a population of 0 is refused, while check_process passes
    // false and so allows a rate of 0.
    rules::check_range(species.population, 0.0, 1.0, true, field(place, "population"), "");
    check_fit_error(species.populationError, field(place, "populationError"));
}

// Species 0 is the reference and has nothing to be compared with.
void check_same_spins(const ExchangeSystem& system, int index) {
    if (index == 0) return;
    const std::string place = rules::item("species", index);
    const std::vector<SpinGroup>& first = system.species.front().system.groups;
    const std::vector<SpinGroup>& groups = system.species[index].system.groups;
    // Must precede the loop, which reads both lists by the same index.
    if (groups.size() != first.size())
        fail(field(place, "spins"), std::to_string(groups.size()) + " spins given where species[0] lists " +
                                        std::to_string(first.size()) +
                                        "; every species lists the same spins");
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::string spin = field(place, rules::item("spins", g).c_str());
        if (groups[g].label != first[g].label)
            fail(field(spin, "label"), quoted_text(groups[g].label) + " where species[0] has " +
                                           quoted_text(first[g].label) +
                                           "; every species lists the same spins in the same order");
        if (groups[g].count != first[g].count || groups[g].nucleus != first[g].nucleus)
            fail(spin, spin_text(groups[g]) + " here but " + std::to_string(first[g].count) + " " +
                           first[g].nucleus + " in species[0]; a spin keeps its nucleus and count");
    }
    // Compared exactly, without a tolerance, because the file has one set of settings for all
    // species.
    const SpinSystem &a = system.species.front().system, &b = system.species[index].system;
    if (a.observe != b.observe || a.settings.frequency != b.settings.frequency ||
        a.settings.lineWidth != b.settings.lineWidth || a.settings.pointsK != b.settings.pointsK ||
        a.settings.widthPpm != b.settings.widthPpm)
        fail(place, "has settings of its own; the species share those of the file");
}

void check_population_sum(const ExchangeSystem& system) {
    double sum = 0.0;
    for (const ExchangeSpecies& species : system.species) sum += species.population;
    // Written as a negated comparison so that a NaN sum fails too.
    if (!(std::fabs(sum - 1.0) <= limits::kPopulationSumTolerance))
        fail("species", "the populations add up to " + message_number(sum) + "; they must add up to 1");
}

// Label, rate and error are common to both kinds of process; after them a transfer is checked by
// its species and a mutual process by its swaps.
void check_process(const ExchangeSystem& system, int index) {
    const std::string place = rules::item("exchange", index);
    const ExchangeProcess& p = system.processes[index];
    rules::check_label_text(p.label, field(place, "label"));
    for (int k = 0; k < index; ++k)
        if (system.processes[k].label == p.label)
            fail(field(place, "label"), "duplicate label " + quoted_text(p.label));
    if (!std::isfinite(p.rate)) fail(field(place, "rate"), "must be a finite number");
    rules::check_range(p.rate, 0.0, limits::kMaxExchangeRate, false, field(place, "rate"), "s⁻¹");
    check_fit_error(p.rateError, field(place, "rateError"));
    if (!p.mutual()) {
        check_transfer(system, index, place);
        return;
    }
    if (p.swaps.empty()) fail(field(place, "swap"), "must list at least one pair of spins");
    for (std::size_t k = 0; k < p.swaps.size(); ++k) check_swap(system, p, k, place);
}

}  // namespace tessaly::exchange_rules
