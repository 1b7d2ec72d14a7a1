// What a tessaly.System holds: the system of a file, or its mixture of
// molecules, read as tessaly-sim reads them.
#ifndef TESSALY_PYTHON_LOADEDSYSTEM_H
#define TESSALY_PYTHON_LOADEDSYSTEM_H

#include <optional>
#include <utility>

#include "exchange/exchangesystem.h"
#include "simulation/mixture.h"

namespace tessaly::python {

struct LoadedSystem {
    // For a mixture, its first molecule as the one species, so that the
    // settings read as for any other system (as tessaly-sim does).
    ExchangeSystem system;
    std::optional<Mixture> mixture;  // a file of molecules, else nullopt
};

inline LoadedSystem loaded(ExchangeSystem system) {
    return {std::move(system), std::nullopt};
}

inline LoadedSystem loaded(Mixture mixture) {
    LoadedSystem read;
    read.system.species = {{{}, 1.0, molecule_system(mixture, 0)}};
    read.mixture = std::move(mixture);
    return read;
}

}  // namespace tessaly::python

#endif
