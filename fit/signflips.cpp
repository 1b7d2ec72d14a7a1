/*
 * Picks the varied couplings whose sign may affect the spectrum, judged at the given parameter
 * values. It marks every group that has a strongly coupled partner, then keeps the large enough
 * couplings that touch a marked group.
 */
#include "fit/signflips.h"

#include <algorithm>
#include <cmath>

#include "fit/fitinput.h"

namespace tessaly {

namespace {

constexpr double kStrong = 0.1;  // |J| / |Δν| from which two groups are strongly coupled

// At 600 MHz a shift difference of 0.05 ppm is 30 Hz, so a coupling above 3 Hz is strong. With
// equal shifts any nonzero coupling is.
bool strongly_coupled(const SpinSystem& s, const GroupCoupling& c) {
    const SpinGroup &a = s.groups[c.first], &b = s.groups[c.second];
    if (a.nucleus != b.nucleus) return false;
    const double delta = std::abs(a.shift - b.shift) * nucleus_frequency(s, a.nucleus);
    return std::abs(c.j) > kStrong * delta;
}

}  // namespace

std::vector<int> sign_candidates(const SpinSystem& system, const std::vector<SpinParameter>& varied,
                                 const double* values, double lineWidth, int most) {
    SpinSystem s = system;
    apply_spin_parameters(s, varied, values);
    std::vector<bool> strong(s.groups.size(), false);
    for (const GroupCoupling& c : s.couplings)
        if (c.j != 0.0 && strongly_coupled(s, c)) strong[c.first] = strong[c.second] = true;
    std::vector<int> candidates;
    for (int k = 0; k < static_cast<int>(varied.size()); ++k) {
        if (varied[k].isShift || !(std::abs(values[k]) > lineWidth)) continue;
        // The parameter's first member stands for all the couplings it sets.
        const GroupCoupling& c = s.couplings[varied[k].members.front()];
        if (strong[c.first] || strong[c.second]) candidates.push_back(k);
    }
    // Equal magnitudes keep their order in varied, so the cut below is reproducible.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](int a, int b) { return std::abs(values[a]) > std::abs(values[b]); });
    if (static_cast<int>(candidates.size()) > most) candidates.resize(most);
    return candidates;
}

}  // namespace tessaly
