// libFuzzer harness of the spin-system file reader: any bytes either give a
// spin system or a SpinSystemFileError; anything else (a crash, a sanitizer
// report, another exception, a hang) is a fault. An accepted system must
// also survive the writer and read back as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "simulation/spinsystemfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const tessaly::SpinSystem system = tessaly::parse_spin_system(text);
        const std::string written = tessaly::spin_system_json(system);
        if (tessaly::spin_system_json(tessaly::parse_spin_system(written)) != written) std::abort();
    } catch (const tessaly::SpinSystemFileError&) {
    }
    return 0;
}
