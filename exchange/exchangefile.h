// The spin-system file with exchange, read by both programs: the plain file
// (spinsystemfile.h) plus, at the top level,
//
//   "exchange": [{"label": "rotation", "swap": [["Me1", "Me2"]], "rate": 25.0}]
//
// for mutual exchange (each process swaps the listed pairs of spins or
// groups at once; the two of a pair match in nucleus and count), and for
// exchange between species
//
//   "species": [{"label": "ax", "population": 0.6, "spins": [...], "couplings": [...]},
//               {"label": "eq", "population": 0.4, "spins": [...], "couplings": [...]}],
//   "exchange": [{"label": "flip", "between": ["ax", "eq"], "rate": 40.0}]
//
// in place of the top-level "spins" and "couplings"; "between" gives the
// rate from the first species to the second. Every species lists the same
// spins (label, count, nucleus) in the same order, so that a spin keeps its
// identity; its shift and couplings may differ. Populations lie in (0, 1]
// and add up to 1 within limits::kPopulationSumTolerance; rates lie in
// [0, limits::kMaxExchangeRate] s⁻¹, and the way back of a process between
// species, k·p_from/p_to, at most limits::kMaxReverseRate; labels of
// species and of processes keep the spin labels' rule and are
// unique. A file without them reads as one species of population 1 with an
// empty label. A fitted file may carry "rateError" on a process and
// "populationError" on a species (a fit's standard errors, as
// fitrecordfile.h describes those of shifts), which nothing simulates.
//
// Errors are SpinSystemFileError naming the field as the plain reader does,
// e.g. "exchange[0].swap[0][1]: unknown label \"Me3\"" or
// "species[1].spins[2].shift: ...". The plain reader, parse_spin_system,
// refuses "species" and "exchange" as unknown fields.
#ifndef TESSALY_EXCHANGE_EXCHANGEFILE_H
#define TESSALY_EXCHANGE_EXCHANGEFILE_H

#include <string>
#include <string_view>

#include "exchange/exchangesystem.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace limits {
inline constexpr int kMaxSpecies = 8;
inline constexpr int kMaxProcesses = 32;
}  // namespace limits

// The system of JSON text. Throws SpinSystemFileError.
ExchangeSystem parse_exchange_system(std::string_view json);

// The system of the file at `path` (at most kMaxSpinSystemFileBytes).
// Throws SpinSystemFileError whose message starts with the path.
ExchangeSystem load_exchange_system(const std::string& path);

// The file text of `system`, which parse_exchange_system reads back as the
// same system: the plain form (as spin_system_json writes it, with
// "exchange" after the couplings when there are processes) for one species
// without a label, else the species form; the first species' record of a
// fit, if any, last (the reader gives it to every species). Throws SpinSystemFileError, as
// parse would, for a system that breaks a rule of the file.
std::string exchange_system_json(const ExchangeSystem& system);

// Throws SpinSystemFileError, as parse would, when `system` breaks a rule of
// the file.
void check_exchange_system(const ExchangeSystem& system);

}  // namespace tessaly

#endif
