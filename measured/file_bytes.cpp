#include "measured/file_bytes.h"

#include <filesystem>
#include <fstream>

#include "measured/measured_file_error.h"
#include "measured/measured_spectrum.h"

namespace tessaly {

std::string read_file_bytes(const std::string& path) {
    const std::string name = "\"" + path + "\"";
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw MeasuredFileError(0, name + " is a folder, not a file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file) throw MeasuredFileError(0, "cannot open " + name);
    if (size > kMaxMeasuredFileBytes)
        throw MeasuredFileError(0, name + " has " + std::to_string(size) +
                                       " bytes; a spectrum file may have at most " +
                                       std::to_string(kMaxMeasuredFileBytes >> 20) + " MB");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!file.read(bytes.data(), static_cast<std::streamsize>(size)))
        throw MeasuredFileError(0, "cannot read " + name);
    return bytes;
}

}  // namespace tessaly
