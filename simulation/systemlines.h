// The lines of any spin system: through the window's own pipeline when it can
// take the system (1–7 single protons), so that every program gives the same
// numbers the window does, and through the block path otherwise.
#ifndef TESSALY_SIMULATION_SYSTEMLINES_H
#define TESSALY_SIMULATION_SYSTEMLINES_H

#include <vector>

#include "simulation/blockspectrum.h"
#include "simulation/spinsystem.h"

namespace tessaly {

// Every line above the amplitude threshold, at system.settings.frequency.
// Throws what the chosen path throws (SpinSystemError, SimulationLimitError,
// quorvex's exceptions).
std::vector<BlockLine> system_lines(const SpinSystem& system);

// The same as stamp_spectrum takes them; a line model for fitting.
std::vector<StampedLine> system_stamped_lines(const SpinSystem& system);

}  // namespace tessaly

#endif
