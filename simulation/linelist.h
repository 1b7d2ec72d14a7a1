// The line list as a chemist reads it, beside the full table of transitions
// (linetable.h): lines closer than the spectrum can tell apart merged, weak
// ones hidden, in the plot's order, each with an assignment.
//
// Merging. Lines are taken in frequency order; a line joins the merged line
// before it when its frequency lies less than `mergeWithin` Hz from the
// previous line's (single linkage: a run of lines each that close becomes
// one). The window merges within a tenth of the point spacing: closer lines
// fall into one point of the spectrum and cannot be told apart there. A
// merged line's intensity is the sum, its frequency the intensity-weighted
// mean of its members'.
//
// Hiding. After merging, a line below `minRelative` of the strongest merged
// line is hidden unless `showWeak`; the strongest decides, so hiding never
// depends on how the weak lines were split.
//
// Order. As the plot reads left to right: its x axis runs with the shift
// (and so the frequency, in Hz as in ppm) decreasing to the right, so the
// list runs by decreasing frequency.
//
// Assignment. The nearest observed group by nearest_group (the table's own
// rule; in strongly coupled systems a guide, not an assignment) and, for a
// system of single spins ½, the spin flip that carries most of the line
// (line_flips). Groups of equivalent nuclei, or nuclei of spin above ½, get
// no flip: their total M beside single-spin letters reads worse than none.
//
// Threading: pure functions of their arguments.
#ifndef TESSALY_SIMULATION_LINELIST_H
#define TESSALY_SIMULATION_LINELIST_H

#include <string>
#include <vector>

#include "simulation/acquisition.h"
#include "simulation/blockspectrum.h"
#include "simulation/linetable.h"
#include "simulation/spinsystem.h"

namespace tessaly {

// A line of the block path with the flip of its largest product-state
// weights, e.g. "αβα→ββα": one letter per spin of the system in group order,
// the lower level of each spin written α as chemists write it (the model's
// H = +ν·Lz makes that its state of M = −½), so the spin that flips reads
// α→β.
struct FlippedLine {
    double frequency;  // Hz
    double intensity;  // stamped height, as BlockLine's
    std::string flip;
};

// Every line of `system` at system.settings.frequency above
// kAmplitudeThreshold with its flip; empty for a system with a group of more
// than one nucleus or of spin above ½, or one the block path cannot take.
// Costs one block-path run; throws SpinSystemError as resolve_spin_system.
std::vector<FlippedLine> line_flips(const SpinSystem& system);

struct LineListOptions {
    double mergeWithin = 0.0;  // Hz; 0 merges only lines at the same frequency
    bool merge = true;
    double minRelative = 1e-3;  // of the strongest merged line
    bool showWeak = false;
};

// A tenth of the point spacing of `acq`: lines closer fall into one point.
double merge_distance(const Acquisition& acq);

struct ListedLine {
    double frequency;  // Hz; the weighted mean of the merged lines
    double intensity;  // stamped height, the sum of the merged lines
    double relative;   // intensity over the strongest listed line's
    int merged;        // transitions in it, at least 1
    int group;         // index into the groups (nearest_group), −1 for none
    std::string flip;  // of its strongest transition; empty when unknown
};

struct LineList {
    std::vector<ListedLine> lines;  // by decreasing frequency
    int transitions = 0;            // before merging and hiding
    int hidden = 0;                 // merged lines below minRelative, not listed
};

// The list of `lines` at `frequency` MHz. A listed line takes the flip of
// the strongest line of `flips` that lies within mergeWithin (at least
// 1e-6 Hz, for two paths agreeing to rounding) of one of its members; so
// `flips` may come from the block path while `lines` come from the window's.
LineList line_list(const std::vector<BlockLine>& lines, double frequency,
                   const std::vector<TableGroup>& groups, const LineListOptions& options,
                   const std::vector<FlippedLine>& flips = {});

// One listed line as both the window and the text show it.
struct ListedCells {
    std::string ppm;      // 5 decimals
    std::string hz;       // 4 decimals
    std::string percent;  // 2 decimals, 2 significant digits below 0.01 %
    std::string group;    // its label, empty for none
    std::string flip;
};
ListedCells listed_cells(const ListedLine& line, double frequency, const std::vector<TableGroup>& groups);

// The list as text: a header, then one tab-separated row per listed line.
std::string line_list_text(const LineList& list, double frequency, const std::vector<TableGroup>& groups);

}  // namespace tessaly

#endif
