// Reading a file that a user named as an input. Only a regular file is read:
// a FIFO without a writer would block the reader for ever, and a device may
// never end. The type is checked by stat before the open (an open alone can
// have effects on a device), and again by fstat on what was opened, with
// O_NONBLOCK, so that a FIFO put in its place between the two cannot block.
#ifndef TESSALY_TEXT_REGULARFILE_H
#define TESSALY_TEXT_REGULARFILE_H

#include <sys/types.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessaly {

// The file cannot be read; what() is the reason alone, without the path
// ("is a FIFO (named pipe), not a regular file", "No such file or directory"),
// for the caller to put after the name it shows.
class RegularFileError : public std::runtime_error {
  public:
    RegularFileError(const std::string& reason, bool not_regular)
        : std::runtime_error(reason), not_regular_(not_regular) {}
    // The path names something else than a regular file; otherwise the
    // system refused to open or read it.
    bool not_regular() const noexcept { return not_regular_; }

  private:
    bool not_regular_;
};

// What a file of `mode` is, when it is not a regular file: "is a folder, not
// a file", "is a FIFO (named pipe), not a regular file", ...
std::string not_a_regular_file(mode_t mode);

struct FileText {
    std::string text;        // at most max_bytes + 1 bytes
    std::uintmax_t size;     // as fstat gave it
    bool too_large = false;  // more than max_bytes: text is then empty and the file unread
};

// The whole of the regular file at `path`, when it holds at most max_bytes.
// Throws RegularFileError.
FileText read_regular_file(const std::string& path, std::uintmax_t max_bytes);

}  // namespace tessaly

#endif
