// Writing tessaly-sim's files all or nothing: each goes to a temporary name
// beside its target and is renamed over it only once every file has been
// written, so a failed run leaves neither half-written nor partial output.
#ifndef TESSALY_SIM_OUTPUTFILES_H
#define TESSALY_SIM_OUTPUTFILES_H

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <vector>

namespace tessaly {

struct OutputFile {
    QString path;
    QByteArray contents;
};

// A file could not be written after the checks had passed (disk full, a
// directory that changed meanwhile).
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws InputError when `path` cannot be written: a directory, a missing
// parent directory, or no permission to write the file or create it there.
void check_writable(const QString& path);

// Writes every file, replacing what was there. Throws WriteError; the files
// renamed before a failed rename (the only step that can leave some written)
// are named in the message.
void write_files(const std::vector<OutputFile>& files);

}  // namespace tessaly

#endif
