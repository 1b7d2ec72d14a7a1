// Opening a spin-system file as both programs do: read with exchange and
// species if it has them, then refused before any work when it is beyond
// what can be simulated.
#ifndef TESSALY_SESSION_SYSTEMOPEN_H
#define TESSALY_SESSION_SYSTEMOPEN_H

#include <stdexcept>
#include <string>
#include <string_view>

#include "exchange/exchangesystem.h"
#include "simulation/moleculelines.h"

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

}  // namespace tessaly

#endif
