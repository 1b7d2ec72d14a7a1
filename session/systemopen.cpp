#include "session/systemopen.h"

#include "exchange/exchangefile.h"
#include "exchange/exchangespectrum.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

OpenedSystem open_system_file(const std::string& path, const MoleculeOptions& molecule) {
    OpenedSystem opened;
    // The exchange reader reads every spin-system file; a file it refuses is
    // refused by the plain reader below too, in that reader's words.
    try {
        ExchangeSystem read = load_exchange_system(path);
        if (has_exchange(read)) opened.exchange = std::move(read);
    } catch (const SpinSystemFileError&) {
    }
    if (opened.exchange) {
        require_exchange_limits(*opened.exchange);
        opened.system = opened.exchange->species.front().system;
        return opened;
    }
    opened.system = load_spin_system(path);
    require_molecule_limits(opened.system, molecule);
    return opened;
}

}  // namespace tessaly
