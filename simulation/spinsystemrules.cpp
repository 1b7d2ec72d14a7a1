/*
 * Checks the values of a spin-system description rule by rule and throws at the first one broken,
 * with a message that names the place of the value. A check that returns has accepted its value;
 * every refusal goes through fail, and field and item build the place text. Order matters between
 * checks: check_states relies on nuclei that check_group has accepted, and check_label and
 * check_coupling compare an entry just with those before its index, so they have to be called for
 * each index in turn.
 */
#include "simulation/spinsystemrules.h"

#include <cmath>

#include "quorvex/base/exceptions.h"
#include "quorvex/spin/nucleus.h"
#include "simulation/spinsystemfile.h"
#include "text/quoting.h"
#include "text/utf8.h"

namespace tessaly::rules {

namespace {

// White space as Unicode (and so QString::trimmed, which the window uses) counts it.
bool is_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// "1/2", "1", "3/2", ... for 2I+1 states.
std::string spin_text(unsigned states) {
    // states must be at least 1, since 0 would wrap round in the unsigned subtraction. Four states
    // give twice = 3 and "3/2"; three give twice = 2 and "1".
    const unsigned twice = states - 1;
    return twice % 2 ? std::to_string(twice) + "/2" : std::to_string(twice / 2);
}

void check_finite(double v, const std::string& place) {
    if (!std::isfinite(v)) fail(place, "must be a finite number");
}

void check_nucleus(const std::string& name, const std::string& place) {
    if (nucleus_states(name) == 0) fail(place, "unknown nucleus " + quoted_text(name));
}

// The system's line shape and a spin's own keep one range.
void check_line_width(double v, const std::string& place) {
    check_finite(v, place);
    // The lower bound is open: a width of 0 is refused, while kMaxLineWidth itself passes.
    check_range(v, 0.0, limits::kMaxLineWidth, true, place, "Hz");
}

void check_gaussian_share(double v, const std::string& place) {
    check_finite(v, place);
    check_range(v, 0.0, 1.0, false, place, "");
}

}  // namespace

void fail(const std::string& place, const std::string& what) {
    throw SpinSystemFileError(place.empty() ? what : place + ": " + what);
}

std::string field(const std::string& place, const char* key) {
    return place.empty() ? key : place + '.' + key;
}

std::string item(const char* list, std::size_t index) {
    return std::string(list) + '[' + std::to_string(index) + ']';
}

void check_range(double v, double lowest, double highest, bool openBelow, const std::string& place,
                 const std::string& unit) {
    // Comparisons with NaN are false, so NaN is refused here too. With openBelow, 0 against the
    // range 0 to 100 Hz reads "0 Hz is out of range (above 0 and at most 100 Hz)".
    const bool above = openBelow ? v > lowest : v >= lowest;
    if (above && v <= highest) return;
    const std::string u = unit.empty() ? "" : " " + unit;
    const std::string range = (openBelow ? "above " : "from ") + message_number(lowest) +
                              (openBelow ? " and at most " : " to ") + message_number(highest);
    fail(place, message_number(v) + u + " is out of range (" + range + u + ")");
}

std::string_view trimmed(std::string_view text) {
    // These starting values leave begin >= end when no character but white space is met, which
    // yields an empty view. For " a b " begin becomes 1 and end 4, so the inner space stays.
    // Invalid bytes count as content.
    std::size_t begin = text.size(), end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const utf8::Character c = utf8::decode(text, at);
        if (!c.valid || !is_space(c.code)) {
            begin = std::min(begin, at);
            end = at + c.length;
        }
        at += c.length;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

unsigned nucleus_states(std::string_view name) {
    // labeltonuc compares C strings: an embedded NUL would end the name early.
    if (name.find('\0') != std::string_view::npos) return 0;
    try {
        // The copy supplies the terminating NUL that a view does not promise. Just
        // InvalidParameter is taken to mean no nucleus; other exceptions pass through to the
        // caller.
        return quorvex::spin(quorvex::labeltonuc(std::string(name).c_str())).states();
    } catch (const quorvex::InvalidParameter&) {
        return 0;
    }
}

void check_settings(const SpectrumSettings& s) {
    check_finite(s.frequency, "frequency");
    check_range(s.frequency, limits::kMinFrequency, limits::kMaxFrequency, false, "frequency", "MHz");
    check_line_width(s.lineWidth, "lineWidth");
    check_gaussian_share(s.gaussianShare, "gaussianShare");
    check_range(s.pointsK, limits::kMinPointsK, limits::kMaxPointsK, false, "pointsK", "K points");
    check_finite(s.widthPpm, "widthPpm");
    check_range(s.widthPpm, limits::kMinWidthPpm, limits::kMaxWidthPpm, false, "widthPpm", "ppm");
}

void check_observe(const std::string& observe) {
    check_nucleus(observe, "observe");
    // Nonzero after check_nucleus, as spin_text needs. A spin-1 nucleus stops at the spin test, a
    // spin-1/2 nucleus other than 1H at the one after it, so each gets the message that fits.
    const unsigned states = nucleus_states(observe);
    if (states != 2)
        fail("observe", quoted_text(observe) + " has spin " + spin_text(states) +
                            "; the observed nucleus must have spin 1/2");
    if (observe != "1H")
        fail("observe",
             "only 1H spectra can be simulated; observe " + quoted_text(observe) + " is not possible");
}

void check_group_total(std::size_t groups) {
    if (groups < 1 || groups > static_cast<std::size_t>(limits::kMaxGroups))
        fail("spins", std::to_string(groups) + " spins given; from 1 to " +
                          std::to_string(limits::kMaxGroups) + " are possible");
}

void check_label_text(const std::string& label, const std::string& place) {
    // Validity comes first because the loop below steps by decoded lengths and uses each code
    // without testing c.valid.
    if (!utf8::valid(label)) fail(place, "must be UTF-8 text");
    if (trimmed(label).empty()) fail(place, "must not be empty");
    // Labels reach plots, tables and terminals unquoted: an escape sequence
    // or a direction override would act there instead of showing.
    for (std::size_t at = 0; at < label.size();) {
        const utf8::Character c = utf8::decode(label, at);
        if (is_control_or_invisible(c.code))
            fail(place, quoted_text(label) + " holds a control or invisible character");
        at += static_cast<std::size_t>(c.length);
    }
    // trimmed cuts at the ends alone, so an equal size means that nothing was cut.
    if (trimmed(label).size() != label.size()) fail(place, "must not start or end with white space");
}

void check_label(const SpinSystem& system, int index) {
    const std::string place = item("spins", index);
    const std::string& label = system.groups[index].label;
    check_label_text(label, field(place, "label"));
    // Labels are compared byte for byte, so case counts. Of two equal labels the later one is
    // reported, and no pair is compared twice.
    for (int k = 0; k < index; ++k)
        if (system.groups[k].label == label) fail(place, "duplicate label " + quoted_text(label));
}

void check_group(const SpinSystem& system, int index) {
    const std::string place = item("spins", index);
    const SpinGroup& group = system.groups[index];
    check_finite(group.shift, field(place, "shift"));
    check_range(group.shift, -limits::kMaxShift, limits::kMaxShift, false, field(place, "shift"), "ppm");
    check_range(group.count, 1, limits::kMaxGroupCount, false, field(place, "count"), "");
    check_nucleus(group.nucleus, field(place, "nucleus"));
    if (group.lineWidth) check_line_width(*group.lineWidth, field(place, "lineWidth"));
    if (group.gaussianShare) check_gaussian_share(*group.gaussianShare, field(place, "gaussianShare"));
}

void check_states(const SpinSystem& system) {
    // A double takes products beyond 64-bit integers, and an overflow to infinity would still
    // exceed the limit below. Three spins 1/2 and one spin 1 give 2^3 · 3 = 24 states, about 4.58
    // spins 1/2. An unknown nucleus would make the product 0, whose log passes any upper limit.
    double states = 1.0;
    for (const SpinGroup& group : system.groups)
        states *= std::pow(nucleus_states(group.nucleus), group.count);
    const double spins = std::log2(states);
    // The margin keeps 2^64 itself, whatever log2 rounds to.
    if (spins > limits::kMaxSpinEquivalents + 1e-9)
        fail("spins", "the system has as many states as " + message_number(spins) +
                          " spins 1/2 (log2 of the product of (2I+1)^count over the spins); at most " +
                          std::to_string(limits::kMaxSpinEquivalents) + " are possible");
}

std::string default_label(int index) {
    std::string label;
    // Base 26 without a zero digit, hence the n - 1. Index 25 gives n = 26, letter Z, then n = 0
    // and the end; index 26 gives n = 27, letter A, then n = 1 and another A, so "AA".
    for (int n = index + 1; n > 0; n = (n - 1) / 26) label.insert(label.begin(), char('A' + (n - 1) % 26));
    return label;
}

void check_coupling(const SpinSystem& system, int index) {
    const std::string place = item("couplings", index);
    const GroupCoupling& c = system.couplings[index];
    const int groups = static_cast<int>(system.groups.size());
    // Has to precede the lookups below, which index groups with these two numbers.
    if (c.first < 0 || c.first >= groups || c.second < 0 || c.second >= groups)
        fail(field(place, "between"), "names a spin that does not exist");
    const SpinGroup& group = system.groups[c.first];
    if (c.first == c.second) {
        if (group.count == 1)
            fail(field(place, "between"), "couples spin " + quoted_text(group.label) + " with itself");
        fail(
            field(place, "between"),
            "couples group " + quoted_text(group.label) +
                " with itself: the couplings inside a group of equivalent spins do not show in its spectrum");
    }
    // NaN has to be caught here: the comparison below is false for it and would let it pass.
    check_finite(c.j, field(place, "J"));
    if (std::fabs(c.j) > limits::kMaxCoupling)
        fail(field(place, "J"), message_number(c.j) + " Hz is out of range (at most " +
                                    message_number(limits::kMaxCoupling) + " Hz either way)");
    // Sorting the two ends makes a coupling 0 to 2 and one 2 to 0 the same pair.
    const int low = std::min(c.first, c.second), high = std::max(c.first, c.second);
    for (int k = 0; k < index; ++k) {
        const GroupCoupling& earlier = system.couplings[k];
        if (std::min(earlier.first, earlier.second) == low && std::max(earlier.first, earlier.second) == high)
            fail(place, quoted_text(system.groups[low].label) + " and " +
                            quoted_text(system.groups[high].label) + " are coupled twice");
    }
}

}  // namespace tessaly::rules
