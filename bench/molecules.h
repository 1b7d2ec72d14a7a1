// The whole molecules the molecule and molecule-fit benchmarks run on.
#ifndef TESSALY_BENCH_MOLECULES_H
#define TESSALY_BENCH_MOLECULES_H

#include <string>

#include "simulation/spinsystem.h"

namespace bench {

// A menthol-like molecule at 500 MHz, shifts and couplings made up by us:
// three CH3 doublets, the carbinol proton, eight ring and isopropyl protons
// between 0.8 and 2.2 ppm, the OH. Twenty protons.
inline tessaly::SpinSystem menthol_like(double offsetPpm = 0.0, const std::string& prefix = "") {
    tessaly::SpinSystem system;
    system.settings.frequency = 500.0;
    const double d = offsetPpm;
    system.groups = {{prefix + "Me7", 0.92 + d, 3, "1H"},  {prefix + "Me9", 0.81 + d, 3, "1H"},
                     {prefix + "Me10", 0.90 + d, 3, "1H"}, {prefix + "H1", 3.41 + d, 1, "1H"},
                     {prefix + "H2", 1.10 + d, 1, "1H"},   {prefix + "H3a", 0.96 + d, 1, "1H"},
                     {prefix + "H3e", 1.95 + d, 1, "1H"},  {prefix + "H4a", 0.86 + d, 1, "1H"},
                     {prefix + "H4e", 1.63 + d, 1, "1H"},  {prefix + "H5", 1.40 + d, 1, "1H"},
                     {prefix + "H6a", 0.83 + d, 1, "1H"},  {prefix + "H6e", 1.66 + d, 1, "1H"},
                     {prefix + "H8", 2.17 + d, 1, "1H"},   {prefix + "OH", 1.50 + d, 1, "1H"}};
    system.couplings = {{3, 4, 10.4}, {3, 10, 10.4},   {3, 11, 4.2}, {4, 5, 12.0}, {4, 6, 3.5},
                        {4, 12, 2.8}, {5, 6, -13.0},   {5, 7, 12.5}, {5, 8, 3.5},  {6, 7, 3.3},
                        {6, 8, 3.3},  {7, 8, -13.0},   {7, 9, 12.0}, {8, 9, 3.5},  {9, 10, 12.0},
                        {9, 11, 3.5}, {10, 11, -12.5}, {9, 0, 6.5},  {12, 1, 7.0}, {12, 2, 7.0},
                        {3, 13, 4.0}};
    return system;
}

}  // namespace bench

#endif
