// A spin system under chemical exchange, as a chemist describes it: one or
// more species (conformers, sites) of the same spins, each with its
// population and its own shifts and couplings, and the processes that
// exchange them. Plain values, checked by whoever builds them (the
// exchange file reader does; check_exchange_system for the rest).
//
// Two kinds of process:
//  - mutual: a permutation of the spins within a species (pairs of spins or
//    of equivalent groups swapped at once, member by member), at rate k in
//    s⁻¹; every species undergoes it;
//  - between species: from one species to another at rate k (s⁻¹, from the
//    first to the second); the way back follows from detailed balance,
//    k_back = k·p_from/p_to, so the populations stay as given.
#ifndef TESSALY_EXCHANGE_EXCHANGESYSTEM_H
#define TESSALY_EXCHANGE_EXCHANGESYSTEM_H

#include <optional>
#include <string>
#include <vector>

#include "simulation/spinsystem.h"

namespace tessaly {

namespace limits {
inline constexpr double kMaxExchangeRate = 1e9;  // s⁻¹; beyond it every spectrum is the averaged one
inline constexpr double kPopulationSumTolerance = 1e-9;
// The way back of a process between species, k·p_from/p_to. A minor species
// makes it fast: the eigenvalues of the Liouvillian err by ~ε times its
// largest rate, which beyond ~1e16 s⁻¹ reaches the lines' own widths and
// the spectrum loses intensity (measured: right to 2e-3 at 1e15, a quarter
// left at 4e17). A fit keeps within 1e13 (rates to kMaxExchangeRate,
// populations from 1e-4).
inline constexpr double kMaxReverseRate = 1e15;  // s⁻¹
}  // namespace limits

struct ExchangeSpecies {
    std::string label;        // empty for the one species of a file without "species"
    double population = 1.0;  // in (0, 1]; all of them add up to 1
    SpinSystem system;        // every species: the same groups (labels, counts, nuclei) and settings
    std::optional<double> populationError = std::nullopt;  // a fit's standard error; never simulated
};

// Groups `first` and `second` (indices into each species' groups) trade places.
struct GroupSwap {
    int first;
    int second;
};

struct ExchangeProcess {
    std::string label;
    double rate = 0.0;             // s⁻¹, 0 to limits::kMaxExchangeRate
    std::vector<GroupSwap> swaps;  // a mutual process: not empty
    int from = -1;                 // a process between species: both indices into species
    int to = -1;
    std::optional<double> rateError = std::nullopt;  // s⁻¹, a fit's standard error; never simulated
    bool mutual() const { return from < 0; }
};

struct ExchangeSystem {
    std::vector<ExchangeSpecies> species;  // at least one
    std::vector<ExchangeProcess> processes;
    const SpectrumSettings& settings() const { return species.front().system.settings; }
};

// The system of one species, population 1, no exchange: how a plain spin
// system reads.
ExchangeSystem single_species(const SpinSystem& system);

// Whether `system` holds anything a plain spin system cannot: more than one
// species, a labelled species, or a process.
bool has_exchange(const ExchangeSystem& system);

// The rate of the way back of a process between species, by detailed balance.
double reverse_rate(const ExchangeSystem& system, const ExchangeProcess& process);

// The fastest rate `process` may take at the system's populations: within
// limits::kMaxExchangeRate, and with its way back within
// limits::kMaxReverseRate.
double fastest_rate(const ExchangeSystem& system, const ExchangeProcess& process);

}  // namespace tessaly

#endif
