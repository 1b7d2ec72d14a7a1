// The line model of plain proton systems for the fit's tests: every group of
// `count` equivalent protons becomes that many explicit spins with equal
// couplings to every other spin (the exact spectrum of magnetic equivalence),
// run through the window's exact path.
#ifndef TESSALY_TESTS_FIT_PROTONMODEL_H
#define TESSALY_TESTS_FIT_PROTONMODEL_H

#include <vector>

#include "../simulation/spinparameters.h"
#include "simulation/simulation.h"
#include "simulation/spinsystem.h"

inline std::vector<tessaly::StampedLine> proton_lines(const tessaly::SpinSystem& system) {
    std::vector<int> groupOf;
    for (int g = 0; g < static_cast<int>(system.groups.size()); ++g)
        for (int c = 0; c < system.groups[g].count; ++c) groupOf.push_back(g);
    const int n = static_cast<int>(groupOf.size());
    std::vector<double> shifts;
    std::vector<std::vector<double>> j(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) shifts.push_back(system.groups[groupOf[i]].shift);
    for (const tessaly::GroupCoupling& c : system.couplings)
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < i; ++k)
                if ((groupOf[i] == c.first && groupOf[k] == c.second) ||
                    (groupOf[i] == c.second && groupOf[k] == c.first))
                    j[i][k] = c.j;
    const quorvex::Matrix<double> p = spin_parameters(shifts, j);
    return tessaly::stamped_lines(tessaly::enumerate_transitions(p, system.settings.frequency), n);
}

#endif
