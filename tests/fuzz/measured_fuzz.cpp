// libFuzzer harness over the measured-spectrum reader. Every input either
// gives a spectrum that keeps the reader's contract or throws
// MeasuredFileError; anything else (a crash, a sanitizer report, another
// exception, a hang, a broken contract) is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "measured/measured_spectrum.h"

using namespace tessaly;

namespace {

void check_contract(const MeasuredSpectrum& s) {
    const std::size_t n = s.y.size();
    if (n < 2 || s.hz.size() != n || s.ppm.size() != n || !(s.observeMHz > 0)) std::abort();
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(s.hz[i]) || !std::isfinite(s.ppm[i]) || !std::isfinite(s.y[i])) std::abort();
        if (i > 0 && (s.hz[i - 1] > s.hz[i] || s.ppm[i - 1] > s.ppm[i])) std::abort();
    }
}

void parse(std::string_view text, const ReadOptions& options) {
    try {
        check_contract(parse_measured_spectrum(text, options));
    } catch (const MeasuredFileError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Once as the file stands, once with the units and frequency a user gives,
    // so the corpus stays plain spectrum files.
    parse(text, {});
    ReadOptions given;
    given.csvUnits = size % 2 == 0 ? XUnits::Ppm : XUnits::Hz;
    given.observeMHz = 400.13;
    parse(text, given);
    return 0;
}
