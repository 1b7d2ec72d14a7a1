/*
 * Wraps a plain spin system and derives rates from populations, checking nothing: the rate
 * functions need valid species indices and non-zero divisors.
 */
#include "exchange/exchangesystem.h"

#include <algorithm>

namespace tessaly {

ExchangeSystem single_species(const SpinSystem& system) {
    ExchangeSystem result;
    result.species.push_back({std::string(), 1.0, system});
    return result;
}

bool has_exchange(const ExchangeSystem& system) {
    // The size test comes first, so front() is never reached on an empty list.
    return system.species.size() != 1 || !system.species.front().label.empty() || !system.processes.empty();
}

double reverse_rate(const ExchangeSystem& system, const ExchangeProcess& process) {
    return process.rate * system.species[process.from].population / system.species[process.to].population;
}

double fastest_rate(const ExchangeSystem& system, const ExchangeProcess& process) {
    // Must precede the division: a mutual process has a negative `from`, which cannot index
    // species.
    if (process.mutual()) return limits::kMaxExchangeRate;
    // The reverse limit solved for k: p_to = 1e-8 with p_from near 1 gives about 1e7, below 1e9.
    return std::min(limits::kMaxExchangeRate, limits::kMaxReverseRate * system.species[process.to].population /
                                                  system.species[process.from].population);
}

}  // namespace tessaly
