// The rules of the spin-system file on the values themselves, shared by the
// reader (which applies each as soon as its values are read, so that the
// first fault is reported) and check_spin_system. Each throws
// SpinSystemFileError naming the place, e.g. "spins[2].shift".
#ifndef TESSALY_SIMULATION_SPINSYSTEMRULES_H
#define TESSALY_SIMULATION_SPINSYSTEMRULES_H

#include <string>
#include <string_view>

#include "simulation/spinsystem.h"

namespace tessaly::rules {

[[noreturn]] void fail(const std::string& place, const std::string& what);

// "place.key", or "key" at the top level (empty place).
std::string field(const std::string& place, const char* key);

// "spins[2]".
std::string item(const char* list, std::size_t index);

// Refuses v outside [lowest, highest], or (lowest, highest] when openBelow;
// `unit` may be empty.
void check_range(double v, double lowest, double highest, bool openBelow, const std::string& place,
                 const std::string& unit);

// `text` without the white space (as Unicode counts it) at either end.
std::string_view trimmed(std::string_view text);

// 2I+1 of the nucleus named `name` in quorvex's table, or 0 for no nucleus.
unsigned nucleus_states(std::string_view name);

void check_settings(const SpectrumSettings& settings);
void check_observe(const std::string& observe);
void check_group_total(std::size_t groups);
// Group `index` against itself and the groups before it.
void check_label(const SpinSystem& system, int index);
// The rule every label of a file keeps (spins, species, processes): UTF-8,
// not empty, no control or invisible character, no white space at either
// end. `place` names the field ("exchange[0].label").
void check_label_text(const std::string& label, const std::string& place);
void check_group(const SpinSystem& system, int index);
// After all groups: the size of the system, at most
// limits::kMaxSpinEquivalents spins ½ (log2 of its states).
void check_states(const SpinSystem& system);

// The label of a spin the file leaves unnamed: A … Z, then AA, AB, … as
// spreadsheet columns.
std::string default_label(int index);
// Coupling `index` against itself and the couplings before it.
void check_coupling(const SpinSystem& system, int index);

}  // namespace tessaly::rules

#endif
