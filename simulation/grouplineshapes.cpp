/*
 * Assigns spectral lines to observed groups by nearest shift and sorts them into batches that
 * share one line shape. Positions in the observed-group table are translated to indices in
 * system.groups, so observed_groups must keep the order of table_groups.
 */
#include "simulation/grouplineshapes.h"

#include "simulation/linetable.h"

namespace tessaly {

// Width and share fall back separately: a group that sets only its width still takes the system's
// Gaussian share.
LineShape group_line_shape(const SpinSystem& system, int group) {
    const SpinGroup& g = system.groups[static_cast<std::size_t>(group)];
    return {g.lineWidth.value_or(system.settings.lineWidth),
            g.gaussianShare.value_or(system.settings.gaussianShare)};
}

// Values are compared, so a group whose own width and share equal the settings does not count.
bool has_own_line_shapes(const SpinSystem& system) {
    const LineShape plain{system.settings.lineWidth, system.settings.gaussianShare};
    for (int g : observed_groups(system))
        if (!(group_line_shape(system, g) == plain)) return true;
    return false;
}

std::vector<int> observed_groups(const SpinSystem& system) {
    std::vector<int> indices;
    for (int g = 0; g < static_cast<int>(system.groups.size()); ++g)
        if (system.groups[static_cast<std::size_t>(g)].nucleus == system.observe) indices.push_back(g);
    return indices;
}

std::vector<int> line_groups(const SpinSystem& system, const std::vector<StampedLine>& lines) {
    const std::vector<TableGroup> table = table_groups(system);
    const std::vector<int> index = observed_groups(system);
    std::vector<int> groups(lines.size(), -1);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Hz divided by MHz gives ppm: a line at 3000 Hz with a 400 MHz setting is looked up at
        // 7.5 ppm.
        const int nearest = nearest_group(table, lines[l].frequency / system.settings.frequency);
        if (nearest >= 0) groups[l] = index[static_cast<std::size_t>(nearest)];
    }
    return groups;
}

std::vector<ShapedLines> lines_by_shape(const SpinSystem& system, const std::vector<StampedLine>& lines) {
    const LineShape plain{system.settings.lineWidth, system.settings.gaussianShare};
    if (!has_own_line_shapes(system)) return {{plain, lines}};
    std::vector<ShapedLines> batches;
    // The returned reference holds only until another batch is added, so callers use it at once.
    const auto batch_of = [&batches](const LineShape& shape) -> ShapedLines& {
        for (ShapedLines& b : batches)
            if (b.shape == shape) return b;
        return batches.emplace_back(ShapedLines{shape, {}});
    };
    // Creating the batches before any line is placed fixes their order by group; a batch may
    // therefore stay without lines.
    for (int g : observed_groups(system)) batch_of(group_line_shape(system, g));
    const std::vector<int> groups = line_groups(system, lines);
    for (std::size_t l = 0; l < lines.size(); ++l)
        batch_of(groups[l] >= 0 ? group_line_shape(system, groups[l]) : plain).lines.push_back(lines[l]);
    return batches;
}

}  // namespace tessaly
