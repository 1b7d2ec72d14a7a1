/*
 * Turns the JSON text of a spin system into a SpinSystem and back, holding both directions to the
 * same rules. Reading goes from the top-level object through settings, spins and couplings to the
 * fit record; spins must come before couplings, whose labels are looked up among the groups
 * already read. Writing first checks the whole system, then appends text piece by piece, leaving
 * out some members that the reader would fill with the same default. Syntax and file errors are
 * rethrown as SpinSystemFileError, with the path in front where a file was read.
 */
#include "simulation/spinsystemfile.h"

#include <cmath>
#include <initializer_list>

#include "simulation/fitrecordfile.h"
#include "simulation/spinsystemrules.h"
#include "text/json.h"
#include "text/quoting.h"
#include "text/regularfile.h"

namespace tessaly {

namespace {

using json::Value;
using rules::fail;
using rules::field;

// Goes before a read helper where a field has no default, since those helpers return their
// fallback for an absent key without complaint.
void require(const Value& object, const char* key, const std::string& place) {
    if (!object.find(key)) fail(place, std::string("missing field \"") + key + '"');
}

double read_number(const Value& object, const char* key, const std::string& place, double fallback) {
    const Value* value = object.find(key);
    if (!value) return fallback;
    if (!value->is_number()) fail(field(place, key), "must be a number");
    return value->number();
}

// A whole number within [lowest, highest]; the range is checked here, before
// the value becomes an int.
int read_whole(const Value& object, const char* key, const std::string& place, int fallback, int lowest,
               int highest, const std::string& unit) {
    const double v = read_number(object, key, place, fallback);
    // 64.0 passes as whole and 64.5 does not. NaN differs from itself and is refused here as well.
    if (v != std::floor(v)) fail(field(place, key), "must be a whole number");
    rules::check_range(v, lowest, highest, false, field(place, key), unit);
    return static_cast<int>(v);
}

std::string read_text(const Value& object, const char* key, const std::string& place, std::string fallback) {
    const Value* value = object.find(key);
    if (!value) return fallback;
    if (!value->is_string()) fail(field(place, key), "must be a string");
    return value->text();
}

SpectrumSettings read_settings(const Value& top) {
    // Each field starts at its default and serves as its own fallback, so a key missing from the
    // file leaves it alone, and check_settings sees the final mix of read and default values.
    SpectrumSettings s;
    s.frequency = read_number(top, "frequency", {}, s.frequency);
    s.lineWidth = read_number(top, "lineWidth", {}, s.lineWidth);
    s.gaussianShare = read_number(top, "gaussianShare", {}, s.gaussianShare);
    s.pointsK =
        read_whole(top, "pointsK", {}, s.pointsK, limits::kMinPointsK, limits::kMaxPointsK, "K points");
    s.widthPpm = read_number(top, "widthPpm", {}, s.widthPpm);
    rules::check_settings(s);
    return s;
}

// A spin's own line-shape value, absent when the file leaves it to the system's.
std::optional<double> read_own(const Value& object, const char* key, const std::string& place) {
    if (!object.find(key)) return std::nullopt;
    return read_number(object, key, place, 0.0);
}

void read_spin(const Value& value, SpinSystem& system) {
    const int index = static_cast<int>(system.groups.size());
    const std::string place = rules::item("spins", index);
    if (!value.is_object()) fail(place, "must be an object");
    refuse_unknown_fields(value, {"label", "shift", "shiftError", "count", "nucleus", "lineWidth", "gaussianShare"},
                          place);
    // The group is appended before it is filled because the rules look it up by index in system. A
    // refusal thrown midway leaves it there half read; parse_spin_system discards its local system
    // in that case.
    SpinGroup& group = system.groups.emplace_back();
    // Stored trimmed, as group_index trims the names it looks for; the two have to agree or a
    // coupling would miss its spin.
    group.label = rules::trimmed(read_text(value, "label", place, rules::default_label(index)));
    rules::check_label(system, index);
    require(value, "shift", place);
    group.shift = read_number(value, "shift", place, 0.0);
    group.shiftError = read_fit_error(value, "shiftError", place);
    group.count = read_whole(value, "count", place, 1, 1, limits::kMaxGroupCount, "");
    group.nucleus = read_text(value, "nucleus", place, group.nucleus);
    group.lineWidth = read_own(value, "lineWidth", place);
    group.gaussianShare = read_own(value, "gaussianShare", place);
    rules::check_group(system, index);
}

void read_spins(const Value& top, SpinSystem& system) {
    require(top, "spins", {});
    const Value& spins = *top.find("spins");
    if (!spins.is_array()) fail("spins", "must be an array");
    // The length is checked before any spin is read, so an overlong list is refused without
    // building its groups; check_states waits for the end because it needs all of them.
    rules::check_group_total(spins.items().size());
    for (const Value& spin : spins.items()) read_spin(spin, system);
    rules::check_states(system);
}

int group_index(const SpinSystem& system, const Value& label, const std::string& place) {
    if (!label.is_string()) fail(place, "must name two spins by label");
    const std::string_view name = rules::trimmed(label.text());
    for (std::size_t k = 0; k < system.groups.size(); ++k)
        if (system.groups[k].label == name) return static_cast<int>(k);
    // The message quotes the label as the file has it, untrimmed. No return follows, so this
    // relies on fail throwing.
    fail(place, "unknown label " + quoted_text(label.text()));
}

void read_coupling(const Value& value, SpinSystem& system) {
    const int index = static_cast<int>(system.couplings.size());
    const std::string place = rules::item("couplings", index);
    if (!value.is_object()) fail(place, "must be an object");
    refuse_unknown_fields(value, {"between", "J", "JError"}, place);
    const std::string betweenPlace = field(place, "between");
    const Value* between = value.find("between");
    if (!between || !between->is_array() || between->items().size() != 2)
        fail(betweenPlace, "must name two spins by label");
    const int first = group_index(system, between->items()[0], betweenPlace);
    const int second = group_index(system, between->items()[1], betweenPlace);
    require(value, "J", place);
    // Braces evaluate left to right, so a bad J is reported ahead of a bad JError. As with spins,
    // the entry goes in first and is then checked by index.
    system.couplings.push_back(
        {first, second, read_number(value, "J", place, 0.0), read_fit_error(value, "JError", place)});
    rules::check_coupling(system, index);
}

void read_couplings(const Value& top, SpinSystem& system) {
    const Value* couplings = top.find("couplings");
    if (!couplings) return;
    if (!couplings->is_array()) fail("couplings", "must be an array");
    for (const Value& coupling : couplings->items()) read_coupling(coupling, system);
}

// A member written only when present: a fit's error or a spin's own line shape.
void write_present(std::string& out, const char* key, const std::optional<double>& v) {
    // The text begins with a comma, so a member must already stand before it in the object.
    if (!v) return;
    out += std::string(", \"") + key + "\": ";
    json::append_number(out, *v);
}

void write_spin(std::string& out, const SpinGroup& group) {
    out += "{\"label\": ";
    json::append_string(out, group.label);
    out += ", \"shift\": ";
    json::append_number(out, group.shift);
    write_present(out, "shiftError", group.shiftError);
    // Count 1 and nucleus 1H are what read_spin assumes for absent keys; if a default changes
    // there, these conditions must change with it or files will read back differently.
    if (group.count != 1) out += ", \"count\": " + std::to_string(group.count);
    if (group.nucleus != "1H") {
        out += ", \"nucleus\": ";
        json::append_string(out, group.nucleus);
    }
    write_present(out, "lineWidth", group.lineWidth);
    write_present(out, "gaussianShare", group.gaussianShare);
    out += '}';
}

// Turns the indices back into the labels the reader resolves, so they must name existing groups;
// spin_system_json has the system checked beforehand.
void write_coupling(std::string& out, const SpinSystem& system, const GroupCoupling& c) {
    out += "{\"between\": [";
    json::append_string(out, system.groups[c.first].label);
    out += ", ";
    json::append_string(out, system.groups[c.second].label);
    out += "], \"J\": ";
    json::append_number(out, c.j);
    write_present(out, "JError", c.jError);
    out += '}';
}

// Items one to a line inside the list `key`, indented by four spaces.
template <typename List, typename Write>
void write_list(std::string& out, const char* key, const List& list, Write write) {
    out += std::string("  \"") + key + "\": [";
    for (std::size_t k = 0; k < list.size(); ++k) {
        // The separator precedes the item, with a comma from the second one on, so none trails; an
        // empty list becomes [] with no line break.
        out += k ? ",\n    " : "\n    ";
        write(out, list[k]);
    }
    out += list.empty() ? "]" : "\n  ]";
}

// Ends in a comma, so another member has to follow; in spin_system_json the observed nucleus and
// the lists do.
void write_setting(std::string& out, const char* key, double v) {
    out += std::string("  \"") + key + "\": ";
    json::append_number(out, v);
    out += ",\n";
}

}  // namespace

void refuse_unknown_fields(const Value& object, std::initializer_list<const char*> known,
                           const std::string& place) {
    for (const json::Member& m : object.members()) {
        bool listed = false;
        for (const char* key : known) listed = listed || m.key == key;
        if (!listed) fail(place, "unknown field " + quoted_text(m.key));
    }
}

Value spin_system_file_object(std::string_view text, std::initializer_list<const char*> known) {
    Value top;
    try {
        top = json::parse(text);
    } catch (const json::ParseError& e) {
        throw SpinSystemFileError(e.what());
    }
    if (!top.is_object()) fail({}, "the top level must be a JSON object");
    refuse_unknown_fields(top, known, {});
    return top;
}

SpinSystem parse_spin_system(std::string_view text) {
    // A key read further down must also be listed here, or a file that holds it is refused before
    // its reader runs.
    const Value top = spin_system_file_object(text, {"frequency", "lineWidth", "gaussianShare", "pointsK",
                                                     "widthPpm", "observe", "spins", "couplings", "fit"});
    SpinSystem system;
    read_spin_system_settings(top, system);
    read_spin_system_spins(top, system);
    read_fit_record(top, system);
    return system;
}

void read_spin_system_settings(const Value& top, SpinSystem& system) {
    system.settings = read_settings(top);
    system.observe = read_text(top, "observe", {}, system.observe);
    rules::check_observe(system.observe);
}

void read_spin_system_spins(const Value& object, SpinSystem& system) {
    // Spins first, because couplings are stored as indices into system.groups. Both calls append,
    // so system should arrive with empty lists; otherwise the positions of the new spins would
    // continue from the old ones.
    read_spins(object, system);
    read_couplings(object, system);
}

SpinSystem load_spin_system(const std::string& path) {
    // Read outside the try block, since spin_system_file_text already puts the path in its
    // messages and the handler would put it there twice.
    const std::string text = spin_system_file_text(path);
    try {
        return parse_spin_system(text);
    } catch (const SpinSystemFileError& e) {
        throw SpinSystemFileError(path + ": " + e.what());
    }
}

std::string spin_system_file_text(const std::string& path) {
    const auto refuse = [&path](const std::string& why) { throw SpinSystemFileError(path + ": " + why); };
    FileText file;
    try {
        file = read_regular_file(path, kMaxSpinSystemFileBytes);
    } catch (const RegularFileError& e) {
        refuse(e.what());
    }
    // Excess size comes back as a flag, not as an exception. The MiB figure is a whole-number
    // division: a limit of 1572864 bytes would be shown as 1 MiB.
    if (file.too_large)
        refuse("larger than " + std::to_string(kMaxSpinSystemFileBytes / (1024 * 1024)) +
               " MiB; a spin-system file may hold at most " + std::to_string(kMaxSpinSystemFileBytes) +
               " bytes");
    return std::move(file.text);
}

// Follows the reader's sections in order, with places built by the same item and field helpers, so
// a broken rule is named as it would be for a file. check_states runs once the groups have passed
// one by one.
void check_spin_system(const SpinSystem& system) {
    rules::check_settings(system.settings);
    rules::check_observe(system.observe);
    rules::check_group_total(system.groups.size());
    for (int k = 0; k < static_cast<int>(system.groups.size()); ++k) {
        rules::check_label(system, k);
        rules::check_group(system, k);
        check_fit_error(system.groups[k].shiftError, rules::field(rules::item("spins", k), "shiftError"));
    }
    rules::check_states(system);
    for (int k = 0; k < static_cast<int>(system.couplings.size()); ++k) {
        rules::check_coupling(system, k);
        check_fit_error(system.couplings[k].jError, rules::field(rules::item("couplings", k), "JError"));
    }
    if (system.fit) check_fit_record(*system.fit);
}

std::string spin_system_json(const SpinSystem& system) {
    check_spin_system(system);
    std::string out = "{\n";
    write_setting(out, "frequency", system.settings.frequency);
    write_setting(out, "lineWidth", system.settings.lineWidth);
    // Pure Lorentzian lines, the default, leave a file as it always was.
    if (system.settings.gaussianShare != 0.0)
        write_setting(out, "gaussianShare", system.settings.gaussianShare);
    write_setting(out, "pointsK", system.settings.pointsK);
    write_setting(out, "widthPpm", system.settings.widthPpm);
    out += "  \"observe\": ";
    json::append_string(out, system.observe);
    out += ",\n";
    out += spin_system_lists_json(system);
    // The lists end without a comma, so one is added here for the fit record; without a fit the
    // closing brace follows directly.
    if (system.fit) out += ",\n" + fit_record_json(*system.fit);
    return out + "\n}\n";
}

std::string spin_system_lists_json(const SpinSystem& system) {
    std::string out;
    write_list(out, "spins", system.groups, write_spin);
    out += ",\n";
    write_list(out, "couplings", system.couplings,
               [&system](std::string& o, const GroupCoupling& c) { write_coupling(o, system, c); });
    return out;
}

}  // namespace tessaly
