// The table of transitions as text, the same in tessaly-sim's --lines and in
// the window's line list: one line per transition sorted by frequency.
#ifndef TESSALY_SIMULATION_LINETABLE_H
#define TESSALY_SIMULATION_LINETABLE_H

#include <string>
#include <vector>

#include "simulation/blockspectrum.h"
#include "simulation/transitions.h"

namespace tessaly {

// An observed group as the table names it: its label and shift.
struct TableGroup {
    std::string label;
    double shift;  // ppm
};

// A comment line with the count and the normalisation, a header, then per
// line its frequency in Hz and ppm (at `frequency` MHz) and its stamped
// height, each in the shortest form that reads back to the same double, the
// two eigenstates it joins, and the label of the group whose shift lies
// nearest (in strongly coupled systems a guide, not an assignment).
std::string line_table(const std::vector<BlockLine>& lines, double frequency,
                       const std::vector<TableGroup>& groups);

// The observed (1H) groups of a system, for line_table.
std::vector<TableGroup> table_groups(const SpinSystem& system);

// The index in `groups` of the group whose shift lies nearest to `ppm`, the
// first of equally near ones; −1 for no groups. The table's "nearest" column
// and the line shape a line takes from its group (grouplineshapes.h) follow
// this one rule.
int nearest_group(const std::vector<TableGroup>& groups, double ppm);

// The window path's transitions of `spins` protons as lines: stamped height
// raw / 2^spins, the states as the eigensystem numbers them.
std::vector<BlockLine> lines_of(const std::vector<Transition>& transitions, int spins);

// v in the shortest decimal form that reads back to the same double.
std::string shortest_text(double v);

}  // namespace tessaly

#endif
