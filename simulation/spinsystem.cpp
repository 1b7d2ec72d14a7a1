/*
 * Decides how far the window can carry a spin system, through three checks of rising strictness,
 * and lays out the matrix its pipeline takes. fits_table_exactly calls fits_window, which calls
 * fits_window_path, so a later check can rely on what the earlier ones settled, and the first
 * obstacle met is the one reported in why. window_parameters repeats just the loosest check, since
 * the matrix can hold shifts and couplings that the editors cannot.
 */
#include "simulation/spinsystem.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "text/quoting.h"

namespace tessaly {

namespace {

// The range of the window table's editors, for shifts and couplings alike.
constexpr double kEditorMinimum = 0.0;
constexpr double kEditorMaximum = 100.0;

// Returns false in all cases, so that a check can record its reason and leave in one return
// statement; a null why drops the reason.
bool refuse(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

// Both ends belong to the range. NaN fails both comparisons and so counts as outside.
bool in_editor_range(double v) {
    return v >= kEditorMinimum && v <= kEditorMaximum;
}

// Whether an editor with `decimals` keeps v as it is.
bool exact_at(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Exact comparison works because the quotient is the double nearest to the rounded decimal,
    // the same one that reading the decimal text gives. With 3 decimals 7.26 becomes 7260 and
    // returns as 7.26, while 7.2604 also returns as 7.26 and so differs from itself.
    return std::round(v * scale) / scale == v;
}

constexpr int kShiftDecimals = 3;
constexpr int kCouplingDecimals = 2;

}  // namespace

bool fits_window_path(const SpinSystem& system, std::string* why) {
    if (system.observe != "1H")
        return refuse(why, "the window observes 1H only, not " + quoted_text(system.observe));
    const int spins = static_cast<int>(system.groups.size());
    if (spins < 1 || spins > limits::kMaxWindowSpins)
        return refuse(why, std::to_string(spins) + " spins; the window takes 1 to " +
                               std::to_string(limits::kMaxWindowSpins));
    for (const SpinGroup& group : system.groups) {
        if (group.count != 1)
            return refuse(
                why, "group " + quoted_text(group.label) + " has " + std::to_string(group.count) + " spins");
        if (group.nucleus != "1H")
            return refuse(why, "spin " + quoted_text(group.label) + " is " + quoted_text(group.nucleus));
    }
    return true;
}

bool fits_window(const SpinSystem& system, std::string* why) {
    if (!fits_window_path(system, why)) return false;
    const std::string range = " is outside the range of the window's editors, " +
                              message_number(kEditorMinimum) + " to " + message_number(kEditorMaximum);
    for (const SpinGroup& spin : system.groups)
        if (!in_editor_range(spin.shift))
            return refuse(why, "the shift of " + quoted_text(spin.label) + ", " + message_number(spin.shift) +
                                   " ppm," + range + " ppm");
    for (const GroupCoupling& c : system.couplings)
        if (!in_editor_range(c.j))
            return refuse(why, "J between " + quoted_text(system.groups[c.first].label) + " and " +
                                   quoted_text(system.groups[c.second].label) + ", " + message_number(c.j) +
                                   " Hz," + range + " Hz");
    return true;
}

bool fits_table_exactly(const SpinSystem& system, std::string* why) {
    if (!fits_window(system, why)) return false;
    for (const SpinGroup& spin : system.groups) {
        if (!exact_at(spin.shift, kShiftDecimals))
            return refuse(why, "the shift of " + quoted_text(spin.label) + ", " + message_number(spin.shift) +
                                   " ppm, has more than 3 decimals");
        // Presence decides, not the value: a group whose own width equals the system's is refused
        // too.
        if (spin.lineWidth || spin.gaussianShare)
            return refuse(why, quoted_text(spin.label) + " has a line shape of its own");
        if (spin.shiftError) return refuse(why, "it carries a fit's standard errors");
    }
    for (const GroupCoupling& c : system.couplings) {
        if (!exact_at(c.j, kCouplingDecimals))
            return refuse(why, "J between " + quoted_text(system.groups[c.first].label) + " and " +
                                   quoted_text(system.groups[c.second].label) + ", " + message_number(c.j) +
                                   " Hz, has more than 2 decimals");
        if (c.jError) return refuse(why, "it carries a fit's standard errors");
    }
    if (system.settings.gaussianShare != 0.0) return refuse(why, "its lines are not Lorentzian");
    if (system.fit) return refuse(why, "it carries a fit's record");
    return true;
}

quorvex::Matrix<double> window_parameters(const SpinSystem& system) {
    std::string why;
    if (!fits_window_path(system, &why)) throw std::invalid_argument("not for the window's path: " + why);
    const int n = static_cast<int>(system.groups.size());
    // Row i fills columns 0 to i: its shift, then J(i, k) in column k + 1. The rest, and pairs
    // without a coupling, stay 0.
    quorvex::Matrix<double> p(n, n + 1, 0.0);
    for (int i = 0; i < n; ++i) p(i, 0) = system.groups[i].shift;
    for (const GroupCoupling& c : system.couplings) {
        // The larger index picks the row, so the order of first and second does not matter: a
        // coupling between spins 0 and 2 goes to p(2, 1).
        const int row = std::max(c.first, c.second);
        p(row, std::min(c.first, c.second) + 1) = c.j;
    }
    return p;
}

}  // namespace tessaly
