// Writing tessaly-sim's outputs all or nothing. Each file is written to a new
// temporary file in the folder of the file it replaces (the file a link leads
// to) and flushed to disk; standard output is written next; only then are the
// temporary files renamed over their targets. Until the last rename has
// succeeded the old files keep a second name (a hard link), so a failed
// rename puts every file back. A failed run thus leaves every existing file
// as it was and no temporary file behind; only what already went to standard
// output cannot be taken back. A replaced file keeps its permissions and,
// where allowed, its owner. The temporary files are removed as well when the
// program is stopped by a signal (see temporaryfiles.h), and the renames are
// never cut by one.
#ifndef TESSALY_SIM_OUTPUTFILES_H
#define TESSALY_SIM_OUTPUTFILES_H

#include <sys/types.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

#include "sim/outputpaths.h"

namespace tessaly {

struct OutputFile {
    OutputTarget target;
    QByteArray contents;
};

// An output could not be written; the message names it and gives the system's reason.
class WriteError : public std::runtime_error {
  public:
    explicit WriteError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

// The system calls through which outputs leave, and the descriptor of
// standard output: tests put failing ones in.
struct WriteCalls {
    std::function<ssize_t(int fd, const void* data, size_t size)> write = ::write;
    std::function<int(int fd)> fsync = ::fsync;
    std::function<int(int fromFolder, const char* from, int toFolder, const char* to)> rename = ::renameat;
    int stdoutFd = STDOUT_FILENO;
};

// Writes all of bytes to fd, resuming after interruptions and short writes.
// Throws WriteError "name: cannot write: reason".
void write_all(int fd, const QByteArray& bytes, const QString& name, const WriteCalls& calls = WriteCalls());

// Writes every output as described above. Throws WriteError, whose message
// also says that no file was changed, or names those that could not be put
// back.
void write_outputs(const std::vector<OutputFile>& files, const WriteCalls& calls = WriteCalls());

}  // namespace tessaly

#endif
