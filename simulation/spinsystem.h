// A spin system as a chemist describes it: groups of magnetically equivalent
// nuclei, each with a label, a chemical shift and a nucleus, the couplings
// between groups, and the settings of the spectrum to compute. Plain values,
// checked by whoever builds them (the spin-system file reader does).
#ifndef TESSALY_SIMULATION_SPINSYSTEM_H
#define TESSALY_SIMULATION_SPINSYSTEM_H

#include <string>
#include <vector>

#include "simulation/acquisition.h"

namespace tessaly {

// `count` magnetically equivalent nuclei: every member couples equally to
// every member of any other group. A single spin is a group of one.
struct SpinGroup {
    std::string label;
    double shift = 0.0;          // ppm on the scale of its own nucleus
    int count = 1;               // members, at least 1
    std::string nucleus = "1H";  // a name of quorvex's nucleus table, e.g. "19F", "2H"
};

// J between every member of one group and every member of another, in Hz.
// Between different nuclei only the weak (z·z) part acts.
struct GroupCoupling {
    int first;   // group index
    int second;  // group index, different from first
    double j;
};

struct SpinSystem {
    SpectrumSettings settings;
    std::string observe = "1H";  // the observed nucleus
    std::vector<SpinGroup> groups;
    std::vector<GroupCoupling> couplings;  // each pair at most once
};

}  // namespace tessaly

#endif
