// Opening a spin-system file as both programs open one: read, then refused
// when it is too large to simulate, before anything else is done with it.
#ifndef TESSALY_SESSION_SYSTEMOPEN_H
#define TESSALY_SESSION_SYSTEMOPEN_H

#include <optional>
#include <string>

#include "exchange/exchangesystem.h"
#include "simulation/moleculelines.h"
#include "simulation/spinsystem.h"

namespace tessaly {

struct OpenedSystem {
    // The file's system; with exchange, its first species.
    SpinSystem system;
    // The whole system when the file has exchange or species of its own.
    std::optional<ExchangeSystem> exchange;
};

// Reads the file at `path` and checks it against the limits of the
// simulation that will run it: require_exchange_limits for a system under
// exchange, require_molecule_limits (with `molecule`) for any other. A file
// without exchange is read by the plain reader, which keeps all of it (a
// fit's standard errors among them).
// Throws SpinSystemFileError for the file (its message starts with the
// path), SpinSystemError or SimulationLimitError (ExchangeLimitError) for a
// system that cannot be simulated.
OpenedSystem open_system_file(const std::string& path, const MoleculeOptions& molecule = {});

}  // namespace tessaly

#endif
