/*
 * Turns the JSON text of an exchange system into an ExchangeSystem and back. Reading takes the
 * shared settings and fit record into a base SpinSystem, makes the species from it, either listed
 * or a single one from top-level spins, and then reads the processes, whose labels are resolved to
 * indices into those species and their spins. Writing checks the whole system first, then splices
 * species and processes into the text that spin_system_json gives for one spin system. Problems
 * are reported through fail with the place in the file, and loading from disk puts the path in
 * front.
 */
#include "exchange/exchangefile.h"

#include <initializer_list>
#include <stdexcept>

#include "exchange/exchangerules.h"
#include "simulation/fitrecordfile.h"
#include "simulation/spinsystemrules.h"
#include "text/json.h"
#include "text/quoting.h"

namespace tessaly {

namespace {

using json::Value;
using rules::fail;
using rules::field;

// The member `key` of `object`, which must be there.
const Value& member(const Value& object, const char* key, const std::string& place) {
    const Value* value = object.find(key);
    // fail must not return: the next line dereferences value, which is null here.
    if (!value) fail(place, std::string("missing field \"") + key + '"');
    return *value;
}

// An absent field is reported at the object's place, a field of the wrong type at the field's own
// place.
double number_of(const Value& object, const char* key, const std::string& place) {
    const Value& value = member(object, key, place);
    if (!value.is_number()) fail(field(place, key), "must be a number");
    return value.number();
}

std::string text_of(const Value& object, const char* key, const std::string& place) {
    const Value& value = member(object, key, place);
    if (!value.is_string()) fail(field(place, key), "must be a string");
    return value.text();
}

// Refuses an empty array as well as one with more than `most` items, so callers can count on at
// least one item.
const Value::Array& list_of(const Value& value, const std::string& place, std::size_t most) {
    if (!value.is_array()) fail(place, "must be an array");
    const std::size_t n = value.items().size();
    if (n < 1 || n > most)
        fail(place, std::to_string(n) + " given; from 1 to " + std::to_string(most) + " are possible");
    return value.items();
}

void read_species(const Value& top, const SpinSystem& base, ExchangeSystem& system) {
    // Spins beside a species list would belong to no species, so they are refused rather than
    // ignored.
    if (top.find("spins"))
        fail("spins", "must not stand beside \"species\": each species lists its own spins");
    if (top.find("couplings"))
        fail("couplings", "must not stand beside \"species\": each species lists its own couplings");
    // The caller has already found "species", so the pointer is not null here.
    const Value::Array& items = list_of(*top.find("species"), "species", limits::kMaxSpecies);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const int index = static_cast<int>(k);
        const std::string place = rules::item("species", k);
        const Value& item = items[k];
        if (!item.is_object()) fail(place, "must be an object");
        refuse_unknown_fields(item, {"label", "population", "populationError", "spins", "couplings"}, place);
        // The entry is appended before it is complete because the checks below find it by index in
        // system. The reference holds for this pass, as the list grows again only in the next one.
        ExchangeSpecies& species = system.species.emplace_back();
        species.label = text_of(item, "label", place);
        species.population = number_of(item, "population", place);
        species.populationError = read_fit_error(item, "populationError", place);
        exchange_rules::check_species_values(system, index, true);
        // Called only for its failure when "spins" is missing; the value itself is read further
        // down.
        member(item, "spins", place);
        // Each species starts as a copy of the settings and fit record read from the top level,
        // then gets its own spins and couplings.
        species.system = base;
        exchange_rules::within_species(index, [&] { read_spin_system_spins(item, species.system); });
        exchange_rules::check_same_spins(system, index);
    }
    // The sum means something only once the last species is in, so this check stands after the
    // loop.
    exchange_rules::check_population_sum(system);
}

// Gives the position of a spin group in the first species, which serves for the other species too
// because check_same_spins has compared them. Blanks around the given label are trimmed before the
// comparison. At least one species must already have been read.
int spin_index(const ExchangeSystem& system, const Value& label, const std::string& place) {
    if (!label.is_string()) fail(place, "must be a spin's label");
    const std::vector<SpinGroup>& groups = system.species.front().system.groups;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (groups[g].label == rules::trimmed(label.text())) return static_cast<int>(g);
    fail(place, "unknown label " + quoted_text(label.text()));
}

// Species labels are compared exactly, without the trimming that spin labels get. A file with
// top-level spins gets its own message, since it has no named species to choose from.
int species_index(const ExchangeSystem& system, const Value& label, const std::string& place) {
    if (!label.is_string()) fail(place, "must be a species' label");
    if (!exchange_rules::species_form(system)) fail(place, "the file lists no species to exchange between");
    for (std::size_t s = 0; s < system.species.size(); ++s)
        if (system.species[s].label == label.text()) return static_cast<int>(s);
    fail(place, "unknown species " + quoted_text(label.text()));
}

void read_swaps(const Value& value, ExchangeSystem& system, ExchangeProcess& process,
                const std::string& place) {
    const Value::Array& pairs = list_of(value, place, 64);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        // Places count from zero: a bad second label in the third pair is reported at the swap's
        // place followed by "[2][1]".
        const std::string pairPlace = place + '[' + std::to_string(k) + ']';
        if (!pairs[k].is_array() || pairs[k].items().size() != 2)
            fail(pairPlace, "must name two spins by label");
        process.swaps.push_back({spin_index(system, pairs[k].items()[0], pairPlace + "[0]"),
                                 spin_index(system, pairs[k].items()[1], pairPlace + "[1]")});
    }
}

// index must be the position the new process takes in system.processes, because check_process
// looks it up there. This holds as the items are read in order into a list that starts empty.
void read_process(const Value& item, int index, ExchangeSystem& system) {
    const std::string place = rules::item("exchange", index);
    if (!item.is_object()) fail(place, "must be an object");
    refuse_unknown_fields(item, {"label", "swap", "between", "rate", "rateError"}, place);
    ExchangeProcess& process = system.processes.emplace_back();
    process.label = text_of(item, "label", place);
    process.rate = number_of(item, "rate", place);
    process.rateError = read_fit_error(item, "rateError", place);
    const Value *swap = item.find("swap"), *between = item.find("between");
    if (swap && between) fail(place, "has both \"swap\" and \"between\"; a process is one or the other");
    if (swap) {
        read_swaps(*swap, system, process, field(place, "swap"));
    } else if (between) {
        const std::string betweenPlace = field(place, "between");
        if (!between->is_array() || between->items().size() != 2)
            fail(betweenPlace, "must name two species by label");
        // The order of the two labels is kept: the first becomes from, the second to.
        process.from = species_index(system, between->items()[0], betweenPlace);
        process.to = species_index(system, between->items()[1], betweenPlace);
    } else {
        fail(place, "needs \"swap\" (pairs of spins) or \"between\" (two species)");
    }
    exchange_rules::check_process(system, index);
}

void read_processes(const Value& top, ExchangeSystem& system) {
    const Value* processes = top.find("exchange");
    // The field may be left out, but if it is there it must hold at least one process, as list_of
    // refuses an empty array.
    if (!processes) return;
    const Value::Array& items = list_of(*processes, "exchange", limits::kMaxProcesses);
    for (std::size_t k = 0; k < items.size(); ++k) read_process(items[k], static_cast<int>(k), system);
}

// Puts the indent before the first line and after each newline: "a\nb" with two spaces becomes "
// a\n  b". A text ending in a newline would gain a trailing indent.
std::string indented(const std::string& text, const std::string& indent) {
    std::string out = indent;
    for (const char c : text) {
        out += c;
        if (c == '\n') out += indent;
    }
    return out;
}

// The reverse of read_process: stored indices become labels again, so they must be in range, which
// check_exchange_system is run for beforehand. One swap of groups 0 and 1, labelled A and B, comes
// out as "swap": [["A", "B"]].
void write_process(std::string& out, const ExchangeSystem& system, const ExchangeProcess& p) {
    out += "{\"label\": ";
    json::append_string(out, p.label);
    const std::vector<SpinGroup>& groups = system.species.front().system.groups;
    if (p.mutual()) {
        out += ", \"swap\": [";
        for (std::size_t k = 0; k < p.swaps.size(); ++k) {
            out += k ? ", [" : "[";
            json::append_string(out, groups[p.swaps[k].first].label);
            out += ", ";
            json::append_string(out, groups[p.swaps[k].second].label);
            out += ']';
        }
        out += ']';
    } else {
        out += ", \"between\": [";
        json::append_string(out, system.species[p.from].label);
        out += ", ";
        json::append_string(out, system.species[p.to].label);
        out += ']';
    }
    out += ", \"rate\": ";
    json::append_number(out, p.rate);
    if (p.rateError) {
        out += ", \"rateError\": ";
        json::append_number(out, *p.rateError);
    }
    out += '}';
}

void write_species(std::string& out, const ExchangeSpecies& species) {
    out += "{\n      \"label\": ";
    json::append_string(out, species.label);
    out += ",\n      \"population\": ";
    json::append_number(out, species.population);
    if (species.populationError) {
        out += ",\n      \"populationError\": ";
        json::append_number(out, *species.populationError);
    }
    // The four extra spaces move lists laid out for the top level of a file to the depth of a
    // species' fields.
    out += ",\n" + indented(spin_system_lists_json(species.system), "    ") + "\n    }";
}

// Starts with a comma, so another field must come before it and the text so far must not end in
// one. The key is written without escaping.
template <typename List, typename Write>
void write_items(std::string& out, const char* key, const List& list, Write write) {
    out += std::string(",\n  \"") + key + "\": [";
    for (std::size_t k = 0; k < list.size(); ++k) {
        out += k ? ",\n    " : "\n    ";
        write(out, list[k]);
    }
    out += "\n  ]";
}

}  // namespace

ExchangeSystem parse_exchange_system(std::string_view text) {
    const Value top =
        spin_system_file_object(text, {"frequency", "lineWidth", "gaussianShare", "pointsK", "widthPpm", "observe",
                                       "spins", "couplings", "fit", "species", "exchange"});
    SpinSystem base;
    read_spin_system_settings(top, base);
    read_fit_record(top, base);
    ExchangeSystem system;
    if (top.find("species")) {
        read_species(top, base, system);
    } else {
        read_spin_system_spins(top, base);
        // The plain form becomes one species with the whole population, so later code can treat
        // both forms alike.
        system.species.push_back({std::string(), 1.0, base});
    }
    // Has to follow the species, since swaps and pairs are looked up by label among them.
    read_processes(top, system);
    return system;
}

// Only errors from parsing get the path added here; reading the text happens outside the try
// block.
ExchangeSystem load_exchange_system(const std::string& path) {
    const std::string text = spin_system_file_text(path);
    try {
        return parse_exchange_system(text);
    } catch (const SpinSystemFileError& e) {
        throw SpinSystemFileError(path + ": " + e.what());
    }
}

// Applies to a system built in memory the rules the reader applies piece by piece. The count is
// checked first, because later steps use the first species.
void check_exchange_system(const ExchangeSystem& system) {
    if (system.species.empty()) fail("species", "at least one species is needed");
    const int count = static_cast<int>(system.species.size());
    if (count > limits::kMaxSpecies)
        fail("species", std::to_string(count) + " given; at most " + std::to_string(limits::kMaxSpecies) +
                            " are possible");
    const bool nested = exchange_rules::species_form(system);
    for (int s = 0; s < count; ++s) {
        exchange_rules::check_species_values(system, s, nested);
        const auto check = [&] { check_spin_system(system.species[s].system); };
        // A plain system has no species entry in the file, so its spin system is checked without
        // the species index.
        nested ? exchange_rules::within_species(s, check) : check();
        exchange_rules::check_same_spins(system, s);
    }
    exchange_rules::check_population_sum(system);
    if (system.processes.size() > static_cast<std::size_t>(limits::kMaxProcesses))
        fail("exchange", std::to_string(system.processes.size()) + " given; at most " +
                             std::to_string(limits::kMaxProcesses) + " are possible");
    for (int k = 0; k < static_cast<int>(system.processes.size()); ++k)
        exchange_rules::check_process(system, k);
}

std::string exchange_system_json(const ExchangeSystem& system) {
    check_exchange_system(system);
    // The record of a fit goes last, after the exchange.
    SpinSystem first = system.species.front().system;
    // Cleared in the copy so that spin_system_json leaves the record out; it is added from the
    // original at the end.
    first.fit.reset();
    const std::string plain = spin_system_json(first), lists = spin_system_lists_json(first);
    // spin_system_json is the settings, then the lists, then "\n}\n".
    const std::size_t settingsEnd = plain.size() - lists.size() - 3;
    // Guards the cut. If plain has 500 characters and lists 200, settingsEnd is 297 and the lists
    // must fill 297 to 496, before the three closing characters. A change in the layout of
    // spin_system_json then throws instead of giving a garbled file.
    if (plain.compare(settingsEnd, lists.size(), lists) != 0)
        throw std::logic_error("spin_system_json no longer ends with its lists");
    std::string out = plain.substr(0, settingsEnd);
    if (exchange_rules::species_form(system)) {
        out.resize(out.size() - 2);  // the ",\n" after "observe"
        write_items(out, "species", system.species, write_species);
    } else {
        out += lists;
    }
    // Without processes the field is left out, because an empty "exchange" array would be refused
    // on reading.
    if (!system.processes.empty())
        write_items(out, "exchange", system.processes,
                    [&system](std::string& o, const ExchangeProcess& p) { write_process(o, system, p); });
    if (const auto& record = system.species.front().system.fit) out += ",\n" + fit_record_json(*record);
    // Restores the closing characters that were cut off along with the lists.
    return out + "\n}\n";
}

}  // namespace tessaly
