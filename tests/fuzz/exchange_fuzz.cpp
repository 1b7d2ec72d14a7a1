// libFuzzer harness of the exchange inputs: text that starts (after white
// space) with "{" is an exchange file, anything else a rate table for the
// Eyring fit. A file either reads, writes back as the same text and passes
// or fails the size check with SimulationLimitError (small ones are also
// computed), or is refused with SpinSystemFileError; a rate table gives a
// finite fit or an EyringError. Anything else (a crash, a sanitizer report,
// another exception, a hang, a result that is no finite number) is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/exchangefile.h"
#include "exchange/exchangespectrum.h"
#include "exchange/eyring.h"
#include "simulation/spinsystemfile.h"

namespace {

// Larger blocks take seconds each; the reading and the count are what is fuzzed.
constexpr std::int64_t kComputedBlock = 64;

void exchange_file(std::string_view text) {
    try {
        const tessaly::ExchangeSystem system = tessaly::parse_exchange_system(text);
        const std::string written = tessaly::exchange_system_json(system);
        if (tessaly::exchange_system_json(tessaly::parse_exchange_system(written)) != written) std::abort();
        if (tessaly::largest_liouville_block(system) > kComputedBlock) return;
        for (const tessaly::ExchangeMode& m : tessaly::exchange_modes(system))
            if (!std::isfinite(std::abs(m.weight)) || !std::isfinite(std::abs(m.eigenvalue))) std::abort();
    } catch (const tessaly::SpinSystemFileError&) {
    } catch (const tessaly::SimulationLimitError&) {
    }
}

void rate_table(std::string_view text) {
    try {
        const tessaly::EyringFit fit = tessaly::eyring_fit(tessaly::parse_rate_table(text));
        for (double v : {fit.enthalpy, fit.enthalpyError, fit.entropy, fit.entropyError, fit.gibbs, fit.gibbsError})
            if (!std::isfinite(v)) std::abort();
    } catch (const tessaly::EyringError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '{')
        exchange_file(text);
    else
        rate_table(text);
    return 0;
}
