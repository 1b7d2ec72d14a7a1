// Reads a file of a measured data set whole, in binary. Not part of the public API.
#ifndef TESSALY_MEASURED_FILE_BYTES_H
#define TESSALY_MEASURED_FILE_BYTES_H

#include <string>

namespace tessaly {

// The bytes of `path`, which must be a regular file (see text/regularfile.h).
// Throws MeasuredFileError naming `path` quoted for anything else (a folder,
// a FIFO, ...), a file that cannot be opened or read, and one larger than
// kMaxMeasuredFileBytes (refused before it is read).
std::string read_file_bytes(const std::string& path);

}  // namespace tessaly

#endif
