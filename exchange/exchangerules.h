// The rules of the exchange file on the values themselves, shared by the
// reader (which applies each as soon as its values are read, so that the
// first fault is reported) and check_exchange_system. Each throws
// SpinSystemFileError naming the place, e.g. "exchange[0].swap[1][0]".
#ifndef TESSALY_EXCHANGE_EXCHANGERULES_H
#define TESSALY_EXCHANGE_EXCHANGERULES_H

#include <string>

#include "exchange/exchangesystem.h"

namespace tessaly::exchange_rules {

// Whether `system` is written and read with "species" (else in the plain form).
bool species_form(const ExchangeSystem& system);

// Runs `read`, naming every SpinSystemFileError it throws under "species[index]".
template <typename Read>
void within_species(int index, Read read);

// Label and population of species `index`; `nested` for the species form.
void check_species_values(const ExchangeSystem& system, int index, bool nested);
// The spins of species `index` against those of species 0.
void check_same_spins(const ExchangeSystem& system, int index);
// After all species.
void check_population_sum(const ExchangeSystem& system);
// Process `index` against the species and the processes before it.
void check_process(const ExchangeSystem& system, int index);

// Implementation.
[[noreturn]] void rethrow_within_species(int index, const std::exception& e);

template <typename Read>
void within_species(int index, Read read) {
    try {
        read();
    } catch (const std::exception& e) {
        rethrow_within_species(index, e);
    }
}

}  // namespace tessaly::exchange_rules

#endif
