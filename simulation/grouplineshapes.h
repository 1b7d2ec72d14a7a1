// The line shape of every line of a system whose groups carry a width or a
// Gaussian share of their own (SpinGroup::lineWidth, gaussianShare).
//
// Rule. A line takes the shape of the observed group whose shift lies
// nearest to it in ppm (linetable.h's nearest_group, the rule the line
// table's "nearest" column names), the group's own width and share where it
// has them, the system's settings where not. In a weakly coupled system a
// group's lines lie about its shift, so this is the group whose spin flips;
// where groups are strongly coupled a line belongs to several of them and
// no single width is right, but there the shifts, and so the lines of the
// groups, lie within a few couplings of each other.
//
// Why not weight each group's width by its share of the transition
// (|⟨to|F+_g|from⟩|² over the amplitude): that needs the eigenvectors, which
// neither the window's path nor the fit's line model (frequencies and
// heights only) exposes. The nearest rule needs only a line's frequency and
// the shifts, so the simulation, the window and the fit compute the same
// assignment from the same system, and a fitted system written to its file
// and simulated again gives its lines exactly the widths the fit gave them.
// The price: a line midway between two groups changes width abruptly as a
// shift moves across; in the fit this happens only on a set of measure zero.
#ifndef TESSALY_SIMULATION_GROUPLINESHAPES_H
#define TESSALY_SIMULATION_GROUPLINESHAPES_H

#include <vector>

#include "simulation/linestamper.h"
#include "simulation/spinsystem.h"
#include "simulation/stamping.h"

namespace tessaly {

// The shape of group `group`: its own width and share, else the system's.
LineShape group_line_shape(const SpinSystem& system, int group);

// Whether some observed group's shape differs from the system's settings.
bool has_own_line_shapes(const SpinSystem& system);

// Per observed group (in the order of table_groups), the index in
// system.groups.
std::vector<int> observed_groups(const SpinSystem& system);

// The index in system.groups of the observed group each line (frequency in
// Hz at system.settings.frequency) belongs to by the rule above; −1 for all
// when nothing is observed.
std::vector<int> line_groups(const SpinSystem& system, const std::vector<StampedLine>& lines);

// The lines batched by shape for stamp_shaped_spectrum: a single batch of the
// system's own shape when no group has one of its own (so the spectrum is
// that of stamp_spectrum bit for bit), else one batch per distinct
// shape, in the order of the groups, each keeping its lines' order.
std::vector<ShapedLines> lines_by_shape(const SpinSystem& system, const std::vector<StampedLine>& lines);

}  // namespace tessaly

#endif
