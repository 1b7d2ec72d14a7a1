// libFuzzer harness of the spin-system file reader: any bytes either give a
// spin system or a SpinSystemFileError; anything else (a crash, a sanitizer
// report, another exception, a hang) is a fault. An accepted system must
// also survive the writer and read back as the same text. The same bytes go
// to the mixture reader (round trip too) and the GISSMO importer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "simulation/gissmofile.h"
#include "simulation/mixture.h"
#include "simulation/spinsystemfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const tessaly::SpinSystem system = tessaly::parse_spin_system(text);
        const std::string written = tessaly::spin_system_json(system);
        if (tessaly::spin_system_json(tessaly::parse_spin_system(written)) != written) std::abort();
    } catch (const tessaly::SpinSystemFileError&) {
    }
    try {
        const std::string written = tessaly::mixture_json(tessaly::parse_mixture(text));
        if (tessaly::mixture_json(tessaly::parse_mixture(written)) != written) std::abort();
    } catch (const tessaly::SpinSystemFileError&) {
    }
    try {
        tessaly::Mixture imported;
        imported.molecules.push_back(tessaly::parse_gissmo(text, "x").molecule);
        const std::string written = tessaly::mixture_json(imported);
        if (tessaly::mixture_json(tessaly::parse_mixture(written)) != written) std::abort();
    } catch (const tessaly::SpinSystemFileError&) {
    }
    return 0;
}
