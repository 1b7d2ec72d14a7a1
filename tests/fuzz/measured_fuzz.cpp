// libFuzzer harness over the measured-spectrum reader: the text readers, the
// Bruker parameter-file parser and the Bruker data reader. Every input either
// gives a spectrum that keeps the reader's contract or throws
// MeasuredFileError; anything else (a crash, a sanitizer report, another
// exception, a hang, a broken contract) is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "measured/bruker_parameters.h"
#include "measured/bruker_reader.h"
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

// Each lookup has its own failure; one throwing must not hide the others.
void query_parameters(std::string_view text) {
    try {
        bruker::ParameterFile file(text, "procs");
        for (const char* name : {"$SI", "$OFFSET", "$NUC1"}) {
            try {
                if (name[1] == 'N')
                    file.text(name, "text");
                else
                    file.whole_number(name, "a whole number");
            } catch (const MeasuredFileError&) {
            }
        }
        file.unused_note();
    } catch (const MeasuredFileError&) {
    }
}

// The input is procs, acqus and 1r at once: a parameter file whose SI and
// DTYPP match its own length reaches the decoding of the data.
void read_as_data_set(std::string_view text) {
    bruker::DataSetFiles files;
    files.procsName = "procs";
    files.procs = std::string(text);
    files.acqusName = "acqus";
    files.acqus = files.procs;
    files.dataName = "1r";
    files.data = files.procs;
    try {
        const FileSpectrum read = bruker::read_processed(files);
        const std::size_t n = read.y.size();
        if (n < 2 || read.x.size() != n || !(read.observeMHz > 0)) std::abort();
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::isfinite(read.x[i]) || !std::isfinite(read.y[i])) std::abort();
            if (i > 0 && read.x[i - 1] < read.x[i]) std::abort();  // stored from the highest shift down
        }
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
    query_parameters(text);
    read_as_data_set(text);
    return 0;
}
