// A spin system as a chemist describes it: groups of magnetically equivalent
// nuclei, each with a label, a chemical shift and a nucleus, the couplings
// between groups, and the settings of the spectrum to compute. Plain values,
// checked by whoever builds them (the spin-system file reader does).
#ifndef TESSALY_SIMULATION_SPINSYSTEM_H
#define TESSALY_SIMULATION_SPINSYSTEM_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvex/base/matrix.h"
#include "simulation/acquisition.h"
#include "simulation/limits.h"

namespace tessaly {

// `count` magnetically equivalent nuclei: every member couples equally to
// every member of any other group. A single spin is a group of one.
struct SpinGroup {
    std::string label;
    double shift = 0.0;                               // ppm on the scale of its own nucleus
    int count = 1;                                    // members, at least 1
    std::string nucleus = "1H";                       // a name of quorvex's nucleus table, e.g. "19F", "2H"
    std::optional<double> shiftError = std::nullopt;  // ppm, a fit's standard error; never simulated
    // The group's own line shape where it differs from the system's
    // (settings.lineWidth, settings.gaussianShare): Hz and η in [0, 1].
    std::optional<double> lineWidth = std::nullopt;
    std::optional<double> gaussianShare = std::nullopt;
};

// J between every member of one group and every member of another, in Hz.
// Between different nuclei only the weak (z·z) part acts.
struct GroupCoupling {
    int first;   // group index
    int second;  // group index, different from first
    double j;
    std::optional<double> jError = std::nullopt;  // Hz, a fit's standard error; never simulated
};

// What the fit that produced a system found, kept in its file so that the
// file says how far to trust it. Never simulated.
struct FitRecord {
    std::vector<std::pair<double, double>> regionsPpm;  // the ranges compared
    std::string loss;                                   // "leastSquares", "cauchy" or "huber"
    double lineWidth = 0.0;                             // Hz, fitted
    double gaussianShare = 0.0;                         // fitted
    double residualPercent = 0.0;
    bool converged = false;
    std::vector<std::string> reasons;  // why the result is not to be trusted; empty when converged
    std::string date;                  // ISO 8601 in UTC, "2026-12-15T13:40:05Z"
};

struct SpinSystem {
    SpectrumSettings settings;
    std::string observe = "1H";  // the observed nucleus
    std::vector<SpinGroup> groups;
    std::vector<GroupCoupling> couplings;  // each pair at most once
    std::optional<FitRecord> fit;          // present in a fitted system
};

// The three below take a system that keeps the file's rules (coupling indices
// name groups; see check_spin_system in spinsystemfile.h).
//
// Whether the window's pipeline, simulate() on window_parameters(system),
// computes `system`: 1 to limits::kMaxWindowSpins single 1H spins, observed as
// 1H. When it does not and `why` is given, *why says what stands in the way.
bool fits_window_path(const SpinSystem& system, std::string* why = nullptr);

// Whether the window's table can show `system` as it is: it fits the window's
// path, and its shifts (0 to 100 ppm) and couplings (0 to 100 Hz) lie in the
// range of the table's editors. The editors keep 3 decimals of a shift and 2
// of a coupling.
bool fits_window(const SpinSystem& system, std::string* why = nullptr);

// Whether the window's table holds `system` without losing anything: it fits
// the table, every shift and coupling is exact at the editors' decimals, no
// group has a line shape of its own, the lines are Lorentzian, and nothing
// of a fit (errors, record) would be dropped. The settings are the fields'
// concern, not checked here. A system that fails this is edited whole in the
// molecule editor instead.
bool fits_table_exactly(const SpinSystem& system, std::string* why = nullptr);

// The window's parameter matrix: row i holds the shift of spin i, then J(i, k)
// for k < i. Throws std::invalid_argument unless fits_window_path(system).
quorvex::Matrix<double> window_parameters(const SpinSystem& system);

}  // namespace tessaly

#endif
