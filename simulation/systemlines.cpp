/*
 * Systems that fits_window_path accepts have their transitions enumerated from a parameter matrix;
 * the others go to block_lines.
 */
#include "simulation/systemlines.h"

#include "simulation/linetable.h"
#include "simulation/transitions.h"

namespace tessaly {

std::vector<BlockLine> system_lines(const SpinSystem& system) {
    if (!fits_window_path(system)) return block_lines(system);
    const quorvex::Matrix<double> parameters = window_parameters(system);
    // The matrix has one row per spin, so its row count is N.
    return lines_of(enumerate_transitions(parameters, system.settings.frequency),
                    static_cast<int>(parameters.rows()));
}

std::vector<StampedLine> system_stamped_lines(const SpinSystem& system) {
    return stamped_lines(system_lines(system));
}

}  // namespace tessaly
