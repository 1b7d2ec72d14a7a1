/*
 * Builds the text and bytes of a small Bruker data set in memory and writes them into a temporary
 * folder. make_set() fills a BrukerSet whose fields and parameter lists agree; a test may then
 * edit either, and write() turns them into files through parameter_file() and data_bytes(). After
 * make_set() the two are no longer linked: the bytes of 1r follow the fields, the procs file
 * follows its list.
 */
#include "bruker_test_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tessaly::test {

namespace {

// Seventeen significant digits let a double read back as the same value, and the longest such
// text, 24 characters, fits the buffer.
std::string number(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// The lines before the first parameter.
const char* const kHeader =
    "##TITLE= Parameter file, writer test\n"
    "##JCAMP-DX= 5.0\n"
    "##DATA TYPE= Parameter Values\n"
    "##ORIGIN= Tessaly test writer\n"
    "##OWNER= test\n"
    "$$ written by the test writer\n";
// Must equal the number of newlines in kHeader, or parameter_line() counts from the wrong place.
constexpr std::size_t kHeaderLines = 6;

// A value that spans lines counts them all.
std::size_t lines_of(const std::string& value) {
    std::size_t count = 1;
    for (char c : value) count += c == '\n';
    return count;
}

// Shifting works on the value, so the machine's own byte order plays no part: 0x01020304 with
// width 4 gives 01 02 03 04 in big-endian order and 04 03 02 01 in little-endian.
void put(std::string& out, std::uint64_t bits, std::size_t width, bool big_endian) {
    for (std::size_t k = 0; k < width; ++k) {
        const std::size_t shift = 8 * (big_endian ? width - 1 - k : k);
        out += static_cast<char>((bits >> shift) & 0xFF);
    }
}

}  // namespace

void set_parameter(Parameters& parameters, const std::string& name, const std::string& value) {
    for (auto& [key, old] : parameters)
        if (key == name) {
            old = value;
            return;
        }
    parameters.emplace_back(name, value);
}

void remove_parameter(Parameters& parameters, const std::string& name) {
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        if (it->first == name) {
            parameters.erase(it);
            return;
        }
}

std::size_t parameter_line(const Parameters& parameters, const std::string& name) {
    std::size_t line = kHeaderLines + 1;
    for (const auto& [key, value] : parameters) {
        if (key == name) return line;
        line += lines_of(value);
    }
    return 0;
}

std::string parameter_file(const Parameters& parameters) {
    std::string out = kHeader;
    for (const auto& [name, value] : parameters) out += "##$" + name + "= " + value + "\n";
    return out + "##END=\n";
}

BrukerSet make_set(std::vector<double> stored, bool big_endian, bool floats, int nc_proc) {
    BrukerSet set;
    set.stored = std::move(stored);
    set.bigEndian = big_endian;
    set.floats = floats;
    set.ncProc = nc_proc;
    // SI is counted from set.stored, because the `stored` argument has been moved from.
    set.procs = {{"ABSF1", "1000"},
                 {"SI", std::to_string(set.stored.size())},
                 {"SF", number(set.sf)},
                 {"SW_p", number(set.swp)},
                 {"OFFSET", number(set.offset)},
                 {"BYTORDP", big_endian ? "1" : "0"},
                 {"DTYPP", floats ? "2" : "0"},
                 {"NC_proc", std::to_string(nc_proc)},
                 {"PPARMOD", "0"},
                 {"TI", "<>"},
                 {"XDIM", "(0..1)\n0 0"}};
    set.acqus = {{"BF1", number(set.bf1)},
                 {"NUC1", "<" + set.nucleus + ">"},
                 {"SFO1", number(set.bf1 + 0.0012)},
                 {"P", "(0..3)\n10 0 20 $$ pulses in us\n0"}};
    return set;
}

std::string data_bytes(const BrukerSet& set) {
    std::string out;
    for (double value : set.stored) {
        if (set.floats) {
            std::uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            put(out, bits, 8, set.bigEndian);
        } else {
            // Values must fit a signed 32-bit integer. Going through int32_t gives -1 as
            // 0xFFFFFFFF, whereas casting a negative double straight to an unsigned type is
            // undefined.
            put(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)), 4, set.bigEndian);
        }
    }
    return out;
}

TempExperiment::TempExperiment(const std::string& name)
    : path_(std::filesystem::temp_directory_path() / ("tessaly_bruker_" + name)) {
    // Files left by an earlier run would mix with the new ones. Two objects alive at once need
    // different names, since they would share this folder.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempExperiment::~TempExperiment() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempExperiment::processing(unsigned procno) const {
    return path_ / "pdata" / std::to_string(procno);
}

void TempExperiment::write(const BrukerSet& set, unsigned procno, const std::string& title) const {
    const std::string pdata = "pdata/" + std::to_string(procno) + "/";
    write_file("acqus", parameter_file(set.acqus));
    write_file("fid", std::string(64, '\0'));
    write_file(pdata + "procs", parameter_file(set.procs));
    write_file(pdata + "1r", data_bytes(set));
    write_file(pdata + "title", title + "\n");
}

void TempExperiment::write_file(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps '\n' a single byte on Windows too. The temporary stream closes at the end
    // of the statement, so a reader can open the file next.
    std::ofstream(file, std::ios::binary) << bytes;
}

void TempExperiment::remove(const std::string& relative) const {
    std::filesystem::remove_all(path_ / relative);
}

}  // namespace tessaly::test
