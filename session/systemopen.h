// Opening a spin-system file as the programs do: read with exchange and
// species if it has them, then refused before any work when it is beyond
// what can be simulated.
#ifndef TESSALY_SESSION_SYSTEMOPEN_H
#define TESSALY_SESSION_SYSTEMOPEN_H

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "exchange/exchangesystem.h"
#include "simulation/mixture.h"
#include "simulation/moleculelines.h"
#include "simulation/spinsystem.h"

namespace tessaly {

// A spin system that cannot be used; what() is the text a user reads.
class SystemOpenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The system of the file at `path`: a file with exchange or species as a
// system under exchange (checked by require_exchange_limits), any other as
// one species (checked by require_molecule_limits with `molecule`). Throws
// SystemOpenError: the reader's message, which starts with the path, or the
// path, ": " and why the system cannot be simulated. Anything else (memory
// running out) is not the input's fault and passes through.
ExchangeSystem open_spin_system(const std::string& path, const MoleculeOptions& molecule = {});

// The same for the JSON text of a file; the messages have no path.
ExchangeSystem spin_system_of_text(std::string_view json, const MoleculeOptions& molecule = {});

// A file of molecules (simulation/mixture.h) as open_spin_system opens one
// system: read, then held to each molecule's limits. Throws SystemOpenError.
Mixture open_mixture(const std::string& path, const MoleculeOptions& molecule = {});

// The same for the JSON text of a file of molecules; the messages have no path.
Mixture mixture_of_text(std::string_view json, const MoleculeOptions& molecule = {});

struct OpenedSystem {
    // The file's system; with exchange, its first species.
    SpinSystem system;
    // The whole system when the file has exchange or species of its own.
    std::optional<ExchangeSystem> exchange;
};

// As open_spin_system, for the window, which edits what it opens: a file
// without exchange is read by the plain reader, which keeps all of it (a
// fit's standard errors and record among them). Throws SpinSystemFileError
// for the file (its message starts with the path), SpinSystemError or
// SimulationLimitError (ExchangeLimitError) for a system that cannot be
// simulated.
OpenedSystem open_system_file(const std::string& path, const MoleculeOptions& molecule = {});

}  // namespace tessaly

#endif
