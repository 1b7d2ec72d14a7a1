/*
 * Reads a whole file into a string within a size limit. The type is checked on the path, then type
 * and size are taken from the open descriptor, and a loop reads to the end because that size is
 * only a first guess. System errors and wrong file types throw RegularFileError, while a file over
 * the limit is an ordinary result with too_large set.
 */
#include "text/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessaly {

namespace {

[[noreturn]] void fail(int error) {
    throw RegularFileError(std::strerror(error), false);
}

// Closes the descriptor on each return or throw after the open; a copy would close the same number
// twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { ::close(fd_); }
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string not_a_regular_file(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    if (S_ISFIFO(mode)) return "is a FIFO (named pipe), not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

FileText read_regular_file(const std::string& path, std::uintmax_t max_bytes) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) fail(errno);
    if (!S_ISREG(st.st_mode)) throw RegularFileError(not_a_regular_file(st.st_mode), true);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) fail(errno);
    const Descriptor file(fd);
    if (::fstat(fd, &st) != 0) fail(errno);
    if (!S_ISREG(st.st_mode)) throw RegularFileError(not_a_regular_file(st.st_mode), true);
    FileText out{{}, static_cast<std::uintmax_t>(st.st_size), false};
    if (out.size > max_bytes) {
        out.too_large = true;
        return out;
    }
    // The size may change while the file is read; one byte beyond the limit
    // tells a file that grew past it.
    out.text.resize(static_cast<std::size_t>(out.size) + 1);
    std::size_t got = 0;
    for (;;) {
        // A full buffer must grow before the next read, since a read of zero bytes returns 0 and
        // would pass for the end. A file reported as 0 bytes starts with a 1-byte buffer; once
        // filled, it grows to 1 * 2 + 4096 = 4098 bytes, if the limit allows.
        if (got == out.text.size()) {
            if (got > max_bytes) break;
            out.text.resize(std::min<std::uintmax_t>(max_bytes + 1, got * 2 + 4096));
        }
        const ssize_t n = ::read(fd, out.text.data() + got, out.text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.text.resize(got);
    // The file grew during the read: out.size is still the fstat value, at most max_bytes,
    // although too_large is set.
    if (got > max_bytes) {
        out.text.clear();
        out.too_large = true;
    }
    return out;
}

}  // namespace tessaly
