#include "session/systemopen.h"


#include "exchange/exchangefile.h"
#include "exchange/exchangespectrum.h"
#include "simulation/mixturelines.h"
#include "simulation/spinmodel.h"
#include "simulation/spinsystemfile.h"

namespace tessaly {

namespace {

void require_limits(const ExchangeSystem& read, const MoleculeOptions& molecule) {
    if (has_exchange(read))
        require_exchange_limits(read);
    else
        require_molecule_limits(read.species.front().system, molecule);
}

// `read`, with the readers' and the limits' exceptions as SystemOpenError.
// `where` ("PATH: ", or empty for text) precedes the limits' messages; the
// file reader's own already start with the path.
template <typename Read>
auto opened(const std::string& where, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const SpinSystemFileError& e) {
        throw SystemOpenError(e.what());
    } catch (const SpinSystemError& e) {
        throw SystemOpenError(where + e.what());
    } catch (const SimulationLimitError& e) {  // beyond the limits before anything is computed
        throw SystemOpenError(where + e.what());
    } catch (const MoleculeOptionsError& e) {
        throw SystemOpenError(where + e.what());
    }
}

}  // namespace

ExchangeSystem open_spin_system(const std::string& path, const MoleculeOptions& molecule) {
    return opened(path + ": ", [&] {
        ExchangeSystem read = load_exchange_system(path);
        require_limits(read, molecule);
        return read;
    });
}

ExchangeSystem spin_system_of_text(std::string_view json, const MoleculeOptions& molecule) {
    return opened({}, [&] {
        ExchangeSystem read = parse_exchange_system(json);
        require_limits(read, molecule);
        return read;
    });
}

Mixture open_mixture(const std::string& path, const MoleculeOptions& molecule) {
    return opened(path + ": ", [&] {
        Mixture mixture = load_mixture(path);
        require_mixture_limits(mixture, molecule);
        return mixture;
    });
}

Mixture mixture_of_text(std::string_view json, const MoleculeOptions& molecule) {
    return opened({}, [&] {
        Mixture mixture = parse_mixture(json);
        require_mixture_limits(mixture, molecule);
        return mixture;
    });
}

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
