// The spin parameters of a fit: the shifts and couplings of a spin system that
// vary, each possibly standing for several tied quantities, with the bounds
// the solver keeps them in. Names follow FitRequest ("A", "A-B").
#ifndef TESSALY_FIT_SPINPARAMETERS_H
#define TESSALY_FIT_SPINPARAMETERS_H

#include <string>
#include <utility>
#include <vector>

#include "simulation/linestamper.h"
#include "simulation/spinsystem.h"

namespace tessaly {

struct SpinParameter {
    std::string name;          // "A", "A-B", or tied names joined by '='
    bool isShift = true;       // else a coupling
    std::vector<int> members;  // group indices (shift) or coupling indices (coupling)
    double start = 0.0;        // ppm or Hz
    double lower = 0.0;
    double upper = 0.0;
};

struct SpinParameterSet {
    SpinSystem system;  // the start with ties applied and every named absent coupling added at 0
    std::vector<SpinParameter> varied;  // in order of naming
    // Shifts of the default set (`vary` empty) that no region sees (see
    // resolve_spin_parameters): the regions cannot determine them, so they
    // stay at their start.
    std::vector<std::string> heldOutside;
};

// Resolves the names of a request against `start` (see FitRequest for the
// rules). `regionsPpm` are the fitted regions, each (low, high).
//
// A region sees a shift when it holds one of the group's lines: one of
// `startLines` (the start's lines, Hz at start.settings.frequency) that
// belongs to the group (line_groups: the nearest shift) and stands above
// the line table's cut (LineListOptions::minRelative of the strongest line,
// lines closer than a tenth of the line width counted as one).
// A multiplet whose centre lies between the narrow regions around its lines
// is so seen and fitted. The shift is then bounded to the span of the
// regions that see it and of its start. With no lines given (a model that
// has no line list) a region sees the shifts that start inside it, and
// bounds them to itself.
//
// Throws FitError for a name that names nothing or an ambiguous label, a tie
// that mixes shifts and couplings or has fewer than two names, a shift named
// in `vary` or in a tie that no region sees or that belongs to an unobserved
// nucleus, and a coupling beyond ±1000 Hz.
SpinParameterSet resolve_spin_parameters(const SpinSystem& start, const std::vector<std::string>& vary,
                                         const std::vector<std::string>& fix,
                                         const std::vector<std::vector<std::string>>& ties,
                                         const std::vector<std::pair<double, double>>& regionsPpm,
                                         const std::vector<StampedLine>& startLines = {});

// system := its own values with every varied parameter k set to values[k];
// `system` must be the set's system or a copy of it.
void apply_spin_parameters(SpinSystem& system, const std::vector<SpinParameter>& varied,
                           const double* values);

}  // namespace tessaly

#endif
