/*
 * Fetches one file through read_regular_file and turns its RegularFileError, or its too_large
 * flag, into a MeasuredFileError that names the quoted path.
 */
#include "measured/file_bytes.h"

#include <utility>

#include "measured/measured_file_error.h"
#include "measured/measured_spectrum.h"
#include "text/quoting.h"
#include "text/regularfile.h"

namespace tessaly {

std::string read_file_bytes(const std::string& path) {
    const std::string name = quoted_text(path);
    FileText file;
    try {
        file = read_regular_file(path, kMaxMeasuredFileBytes);
    } catch (const RegularFileError& e) {
        throw MeasuredFileError(0, e.not_regular() ? name + " " + e.what() : "cannot open " + name + ": " + e.what());
    }
    if (file.too_large)
        throw MeasuredFileError(0, name + " has " + std::to_string(file.size) +
                                       " bytes; a spectrum file may have at most " +
                                       std::to_string(kMaxMeasuredFileBytes >> 20) + " MB");
    // The text is a member of a local, so without the move the return would copy all its bytes.
    return std::move(file.text);
}

}  // namespace tessaly
