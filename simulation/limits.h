// Every limit a spin system and its settings keep, in one place: the file
// reader refuses what lies beyond them, the window's editors offer their
// ranges, tessaly-sim's options and the fit's bounds keep within them, so
// that whatever a fit finds can be written back to a file. The limits of
// one method (the block path's largest block, a cluster's work, the
// Liouville space of exchange) stay with that method.
#ifndef TESSALY_SIMULATION_LIMITS_H
#define TESSALY_SIMULATION_LIMITS_H

#include <cstddef>

namespace tessaly::limits {

// The settings, as the window's fields offer them. A line width is any
// positive value up to the maximum (the window's lower bound follows the
// point spacing).
inline constexpr double kMinFrequency = 1.0;  // MHz
inline constexpr double kMaxFrequency = 10000.0;
inline constexpr double kMaxLineWidth = 99.99;  // Hz
inline constexpr int kMinPointsK = 1;           // points in units of 1024
inline constexpr int kMaxPointsK = 512;
inline constexpr double kMinWidthPpm = 1.0;
inline constexpr double kMaxWidthPpm = 99.99;

// The system.
inline constexpr double kMaxShift = 10000.0;    // |δ| in ppm
inline constexpr double kMaxCoupling = 1000.0;  // |J| in Hz
inline constexpr int kMaxWindowSpins = 7;       // protons the window's table holds
inline constexpr int kMaxGroups = 64;
inline constexpr int kMaxGroupCount = 16;  // members of one group
// Π (2I+1)^count over the groups that the exact block path takes: 16 spins ½.
inline constexpr int kMaxStates = 1 << 16;
// A whole molecule: log2 Π (2I+1)^count at most this (a group counts by its
// members, a spin 1 as log2 3); beyond kMaxStates it is simulated in
// weakly coupled clusters (moleculelines.h).
inline constexpr int kMaxSpinEquivalents = 64;

// The file: a spin system takes a few kilobytes.
inline constexpr std::size_t kMaxSpinSystemFileBytes = 4 * 1024 * 1024;

}  // namespace tessaly::limits

#endif
