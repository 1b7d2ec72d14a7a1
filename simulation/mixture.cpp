/*
 * Reads, checks and writes mixtures of molecules as JSON. parse_mixture looks for a top-level
 * "molecules": without it the plain reader's system is wrapped as one unlabelled molecule,
 * otherwise read_molecules takes the shared settings and appends the molecules in file order.
 * Reader, checker and writer all go through molecule_system, so a molecule's own line shape
 * overrides the settings in the same way for each. check_mixture applies the rules to a mixture
 * already in memory, and mixture_json calls it before writing anything.
 */
#include "simulation/mixture.h"

#include <cmath>

#include "simulation/fitrecordfile.h"
#include "simulation/spinsystemfile.h"
#include "simulation/spinsystemrules.h"
#include "text/json.h"
#include "text/quoting.h"
#include "text/utf8.h"

namespace tessaly {

namespace {

using json::Value;
using rules::fail;
using rules::field;

// "molecules[1] \"alanine\"", or "molecules[1]" before its label is known.
std::string molecule_place(std::size_t index, const std::string& label) {
    const std::string place = rules::item("molecules", index);
    return label.empty() ? place : place + ' ' + quoted_text(label);
}

// Runs `read` with its errors placed inside the molecule.
template <typename Read>
void inside(const std::string& place, Read read) {
    try {
        read();
    } catch (const SpinSystemFileError& e) {
        throw SpinSystemFileError(place + ": " + e.what());
    }
}

void check_label(const Mixture& mixture, std::size_t index) {
    const std::string& label = mixture.molecules[index].label;
    const std::string place = field(rules::item("molecules", index), "label");
    // Validity comes first, because the loop below decodes the label character by character and
    // the later messages quote it.
    if (!utf8::valid(label)) fail(place, "must be UTF-8 text");
    // An empty label trims to itself, so the size comparison alone would let it pass.
    if (rules::trimmed(label).size() != label.size() || label.empty())
        fail(place, "must not be empty nor start or end with white space");
    for (std::size_t at = 0; at < label.size();) {
        const utf8::Character c = utf8::decode(label, at);
        if (is_control_or_invisible(c.code))
            fail(place, quoted_text(label) + " holds a control or invisible character");
        at += static_cast<std::size_t>(c.length);
    }
    // The fit names a molecule's shift "LABEL:A".
    if (label.find(':') != std::string::npos) fail(place, quoted_text(label) + " must not hold ':'");
    // Looks only at earlier molecules. Both the reader and check_mixture go through the indices in
    // ascending order, so each pair is compared once and the later of two equal labels is
    // reported.
    for (std::size_t k = 0; k < index; ++k)
        if (mixture.molecules[k].label == label)
            fail(rules::item("molecules", index), "duplicate label " + quoted_text(label));
}

void check_amount(double amount, const std::string& place) {
    // Must precede the range test: a NaN compares false with the limit and would pass it.
    if (!std::isfinite(amount)) fail(place, "must be a finite number");
    if (std::fabs(amount) > limits::kMaxAmount)
        fail(place, message_number(amount) + " is out of range (at most " + message_number(limits::kMaxAmount) +
                        " either way)");
}

// The molecule's own fields, its system then checked as a plain file's.
void check_molecule(const Mixture& mixture, std::size_t index) {
    const Molecule& m = mixture.molecules[index];
    // The places are bare field names because both callers run this within `inside`, which puts
    // the molecule in front.
    check_amount(m.amount, "amount");
    check_fit_error(m.amountError, "amountError");
    check_spin_system(molecule_system(mixture, index));
}

double number_of(const Value& object, const char* key, double fallback) {
    const Value* v = object.find(key);
    if (!v) return fallback;
    if (!v->is_number()) fail(key, "must be a number");
    return v->number();
}

std::optional<double> optional_number(const Value& object, const char* key) {
    // Absence stays distinct from a number, so that a molecule without the field goes on
    // inheriting the mixture's value.
    if (!object.find(key)) return std::nullopt;
    return number_of(object, key, 0.0);
}

void read_molecule(const Value& value, Mixture& mixture) {
    // Taken before the molecule is appended, so it is the new molecule's index as well as the
    // number used in error places.
    const std::size_t index = mixture.molecules.size();
    const std::string place = rules::item("molecules", index);
    if (!value.is_object()) fail(place, "must be an object");
    const Value* label = value.find("label");
    if (!label) fail(place, "missing field \"label\"");
    if (!label->is_string()) fail(field(place, "label"), "must be a string");
    // The reference stays valid because nothing below appends to the vector again. The molecule
    // has to be in the mixture already, since check_label and molecule_system find it by index.
    Molecule& m = mixture.molecules.emplace_back();
    m.label = label->text();
    check_label(mixture, index);
    inside(molecule_place(index, m.label), [&] {
        refuse_unknown_fields(value,
                              {"label", "amount", "amountError", "lineWidth", "gaussianShare", "spins", "couplings"},
                              {});
        m.amount = number_of(value, "amount", 1.0);
        m.amountError = read_fit_error(value, "amountError", {});
        m.lineWidth = optional_number(value, "lineWidth");
        m.gaussianShare = optional_number(value, "gaussianShare");
        // Built while the molecule still has no groups but after its own width and share are set,
        // so the spins are read under the merged settings.
        SpinSystem system = molecule_system(mixture, index);
        rules::check_settings(system.settings);
        read_spin_system_spins(value, system);
        // The lists go back into the molecule before check_molecule, which builds its system
        // afresh from the mixture and would otherwise see none.
        m.groups = std::move(system.groups);
        m.couplings = std::move(system.couplings);
        check_molecule(mixture, index);
    });
}

Mixture read_molecules(std::string_view text) {
    const Value top = spin_system_file_object(
        text, {"frequency", "lineWidth", "gaussianShare", "pointsK", "widthPpm", "observe", "molecules"});
    SpinSystem settings;
    read_spin_system_settings(top, settings);
    Mixture mixture;
    mixture.settings = settings.settings;
    mixture.observe = settings.observe;
    // Dereferenced without a test because parse_mixture comes here only after holds_molecules has
    // found the field.
    const Value& molecules = *top.find("molecules");
    if (!molecules.is_array()) fail("molecules", "must be an array");
    const std::size_t count = molecules.items().size();
    if (count < 1 || count > static_cast<std::size_t>(limits::kMaxMolecules))
        fail("molecules", std::to_string(count) + " molecules given; from 1 to " +
                              std::to_string(limits::kMaxMolecules) + " are possible");
    for (const Value& m : molecules.items()) read_molecule(m, mixture);
    return mixture;
}

void write_number(std::string& out, const char* key, double v) {
    out += std::string(", \"") + key + "\": ";
    json::append_number(out, v);
}

// The molecule's lists as the plain writer puts them, four spaces further in.
std::string indented_lists(const Mixture& mixture, std::size_t k) {
    const std::string lists = spin_system_lists_json(molecule_system(mixture, k));
    // The first line gets its indent here, as the loop adds one only after a newline.
    std::string out = "    ";
    for (char c : lists) {
        out += c;
        if (c == '\n') out += "    ";
    }
    return out;
}

void write_molecule(std::string& out, const Mixture& mixture, std::size_t k) {
    const Molecule& m = mixture.molecules[k];
    out += "    {\"label\": ";
    json::append_string(out, m.label);
    write_number(out, "amount", m.amount);
    // Optional fields are written only when set. Writing the inherited width instead would fix it
    // for this molecule when the file is read back, and later changes to the mixture's width would
    // no longer reach it.
    if (m.amountError) write_number(out, "amountError", *m.amountError);
    if (m.lineWidth) write_number(out, "lineWidth", *m.lineWidth);
    if (m.gaussianShare) write_number(out, "gaussianShare", *m.gaussianShare);
    out += ",\n" + indented_lists(mixture, k) + "}";
}

}  // namespace

SpinSystem molecule_system(const Mixture& mixture, std::size_t k) {
    const Molecule& m = mixture.molecules[k];
    SpinSystem system;
    system.settings = mixture.settings;
    // Width and share are overridden independently: a molecule may set one and inherit the other.
    if (m.lineWidth) system.settings.lineWidth = *m.lineWidth;
    if (m.gaussianShare) system.settings.gaussianShare = *m.gaussianShare;
    system.observe = mixture.observe;
    system.groups = m.groups;
    system.couplings = m.couplings;
    return system;
}

double line_area(double width, double gaussianShare) {
    const double pi = 3.141592653589793;
    // A Lorentzian of height 1 and width 1 has area π/2 ≈ 1.571, a Gaussian √(π/ln 2)/2 ≈ 1.064;
    // the share mixes the two linearly. Width 0.8 with share 0 gives about 1.257.
    return width * ((1.0 - gaussianShare) * pi / 2.0 + gaussianShare * std::sqrt(pi / std::log(2.0)) / 2.0);
}

double shape_area_ratio(const Mixture& mixture, std::size_t k) {
    const Molecule& m = mixture.molecules[k];
    if (!m.lineWidth && !m.gaussianShare) return 1.0;
    const SpectrumSettings& s = mixture.settings;
    // With share 0, a mixture width of 0.8 and a molecule width of 0.6 give 1.257 / 0.942 ≈ 1.333:
    // the narrower lines grow taller by what they lose in width.
    return line_area(s.lineWidth, s.gaussianShare) /
           line_area(m.lineWidth.value_or(s.lineWidth), m.gaussianShare.value_or(s.gaussianShare));
}

Mixture plain_mixture(const SpinSystem& system) {
    Mixture mixture;
    mixture.settings = system.settings;
    mixture.observe = system.observe;
    mixture.plain = true;
    // Label and amount keep their defaults, empty and 1.
    Molecule& m = mixture.molecules.emplace_back();
    m.groups = system.groups;
    m.couplings = system.couplings;
    return mixture;
}

bool holds_molecules(std::string_view text) {
    try {
        const Value top = json::parse(text);
        return top.is_object() && top.find("molecules");
    } catch (const json::ParseError&) {
        return false;
    }
}

Mixture parse_mixture(std::string_view text) {
    // Text that does not parse also takes the plain path, so parse_spin_system is what reports the
    // error.
    if (!holds_molecules(text)) return plain_mixture(parse_spin_system(text));
    return read_molecules(text);
}

Mixture load_mixture(const std::string& path) {
    // Stays outside the try, so errors from reading the file pass on as thrown; only parse errors
    // get the path added here.
    const std::string text = spin_system_file_text(path);
    try {
        return parse_mixture(text);
    } catch (const SpinSystemFileError& e) {
        throw SpinSystemFileError(path + ": " + e.what());
    }
}

void check_mixture(const Mixture& mixture) {
    rules::check_settings(mixture.settings);
    rules::check_observe(mixture.observe);
    if (mixture.molecules.empty() || mixture.molecules.size() > static_cast<std::size_t>(limits::kMaxMolecules))
        fail("molecules", std::to_string(mixture.molecules.size()) + " molecules given; from 1 to " +
                              std::to_string(limits::kMaxMolecules) + " are possible");
    // Must come before the loop: a plain mixture's molecule has an empty label, which check_label
    // refuses. Errors then carry no molecule prefix either.
    if (mixture.plain) return check_spin_system(molecule_system(mixture, 0));
    for (std::size_t k = 0; k < mixture.molecules.size(); ++k) {
        check_label(mixture, k);
        inside(molecule_place(k, mixture.molecules[k].label), [&] { check_molecule(mixture, k); });
    }
}

std::string mixture_json(const Mixture& mixture) {
    check_mixture(mixture);
    if (mixture.plain) return spin_system_json(molecule_system(mixture, 0));
    // The settings as the plain writer puts them, the lists replaced by the molecules.
    SpinSystem settings;
    settings.settings = mixture.settings;
    settings.observe = mixture.observe;
    // A placeholder group for the plain writer; it is cut off again with the lists below.
    settings.groups.push_back({"A", 0.0});
    std::string out = spin_system_json(settings);
    // Keeps the text before the "spins" line. This relies on spin_system_json putting the settings
    // first and indenting that key by two spaces; if the key were not found, resize would get npos
    // and throw.
    out.resize(out.find("  \"spins\""));
    out += "  \"molecules\": [\n";
    for (std::size_t k = 0; k < mixture.molecules.size(); ++k) {
        if (k) out += ",\n";
        write_molecule(out, mixture, k);
    }
    return out + "\n  ]\n}\n";
}

int molecule_index(const Mixture& mixture, std::string_view label) {
    // Labels are unique in a checked mixture, so the first match is the only one. An empty label
    // finds the molecule of a plain mixture at index 0.
    for (std::size_t k = 0; k < mixture.molecules.size(); ++k)
        if (mixture.molecules[k].label == label) return static_cast<int>(k);
    return -1;
}

}  // namespace tessaly
