#include "sim/outputfiles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "sim/temporaryfiles.h"
#include "sim/usertext.h"

namespace tessaly {

namespace {

const QString kNothingChanged = QStringLiteral("; no file was changed");
QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// error is errno, read before anything else can change it.
QString cannot_write(const QString& name, int error) {
    return name + QStringLiteral(": cannot write: ") + reason(error);
}

// One output on its way to a file. Names are relative to `folder`, which
// keeps a path of any length within reach.
struct Pending {
    QString shown;
    QByteArray target;  // the full path, for messages
    int folder = -1;    // the target's folder, open
    QByteArray name;    // the target's name in it
    QByteArray temp;    // empty until created
    QByteArray backup;  // a second name of the old file during the renames; empty: none
    int slot = -1;      // where the temporary file is held for removal on a signal
    bool existed = false;
    bool renamed = false;
};

// Removes what a failed run leaves behind: temporary files never renamed
// into place, and the old files' second names.
struct PendingFiles {
    std::vector<Pending> files;
    ~PendingFiles() {
        for (const Pending& p : files) {
            if (!p.temp.isEmpty() && !p.renamed) ::unlinkat(p.folder, p.temp.constData(), 0);
            if (!p.backup.isEmpty()) ::unlinkat(p.folder, p.backup.constData(), 0);
            release_temporary(p.slot);
            if (p.folder >= 0) ::close(p.folder);
        }
    }
};

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Linux closes the descriptor even when close is interrupted.
    bool close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 || errno == EINTR;
    }

  private:
    int fd_;
};

QByteArray folder_of(const QByteArray& target) {
    const qsizetype slash = target.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : target.left(slash);
}

// A new file beside the target, created as any new file is (0666 less the
// umask) and exclusively, so nothing else is ever opened or overwritten; held
// for removal on a signal before it exists. -1 and errno on failure.
int create_temporary(Pending& p) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name =
            QByteArray::fromStdString(temporary_name(p.name.toStdString(), ::getpid(), attempt));
        p.slot = hold_temporary(p.folder, name.toStdString());
        if (p.slot < 0) {
            errno = EMFILE;
            return -1;
        }
        const int fd = ::openat(p.folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            p.temp = name;
            return fd;
        }
        const int error = errno;
        release_temporary(p.slot);  // not ours: someone else's file of that name
        p.slot = -1;
        errno = error;
        if (error != EEXIST) return -1;
    }
    return -1;
}

void write_temporary(Pending& p, const QByteArray& contents, const WriteCalls& calls) {
    struct stat old;
    p.existed = ::stat(p.target.constData(), &old) == 0;
    // The checks before the run found a regular file or none; something else may have taken its place.
    if (p.existed && !S_ISREG(old.st_mode))
        throw WriteError(p.shown + QStringLiteral(": is no longer a regular file"));
    p.folder = ::open(folder_of(p.target).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (p.folder < 0) {
        const int error = errno;
        throw WriteError(p.shown + QStringLiteral(": cannot open its folder: ") + reason(error));
    }
    p.name = p.target.mid(p.target.lastIndexOf('/') + 1);
    // Files a killed run left behind go before new ones are made.
    remove_orphaned_temporaries(p.folder);
    const int fd = create_temporary(p);
    if (fd < 0) {
        const int error = errno;
        throw WriteError(p.shown + QStringLiteral(": cannot create a file in its folder: ") + reason(error));
    }
    Descriptor file(fd);
    if (p.existed) {
        // Only root may give a file away; otherwise it becomes ours, as a new file would.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            const int error = errno;
            throw WriteError(p.shown + QStringLiteral(": cannot keep its permissions: ") + reason(error));
        }
    }
    write_all(fd, contents, p.shown, calls);
    // Flushed before the rename, so that a full disk shows here and not as an emptied file later.
    if (calls.fsync(fd) != 0) throw WriteError(cannot_write(p.shown, errno));
    if (!file.close()) throw WriteError(cannot_write(p.shown, errno));
}

// Gives the old file a second name, so that it can be put back should a later
// rename fail. Some file systems have no hard links; put_back names such a
// file if it cannot be restored.
void keep_second_name(Pending& p) {
    if (!p.existed) return;
    const QByteArray backup = p.temp + ".old";
    if (::linkat(p.folder, p.name.constData(), p.folder, backup.constData(), 0) == 0) p.backup = backup;
}

// Undoes the renames before files[failed]; says what could not be undone.
QString put_back(std::vector<Pending>& files, std::size_t failed) {
    QStringList lost;
    for (std::size_t j = 0; j < failed; ++j) {
        Pending& p = files[j];
        if (!p.existed && ::unlinkat(p.folder, p.name.constData(), 0) == 0) continue;
        if (!p.backup.isEmpty() &&
            ::renameat(p.folder, p.backup.constData(), p.folder, p.name.constData()) == 0) {
            p.backup.clear();
            continue;
        }
        QString text = p.shown;
        if (!p.backup.isEmpty())
            text += QStringLiteral(" (its old contents are in %1)")
                        .arg(quote_user_text(QFile::decodeName(folder_of(p.target) + '/' + p.backup)));
        p.backup.clear();  // holds the old contents now: not to be removed
        lost << text;
    }
    return lost.isEmpty()
               ? kNothingChanged
               : QStringLiteral("; already replaced and not put back: ") + lost.join(QStringLiteral(", "));
}

void commit(std::vector<Pending>& files, const WriteCalls& calls) {
    // Every file is replaced, or none: a signal waits until the last rename.
    const SignalsHeldBack held;
    // The last rename has no later one to fail, so its file needs no second name.
    for (std::size_t i = 0; i + 1 < files.size(); ++i) keep_second_name(files[i]);
    for (std::size_t i = 0; i < files.size(); ++i) {
        Pending& p = files[i];
        if (calls.rename(p.folder, p.temp.constData(), p.folder, p.name.constData()) == 0) {
            p.renamed = true;
            release_temporary(p.slot);
            p.slot = -1;
            continue;
        }
        const int error = errno;
        const QString message = p.shown + QStringLiteral(": cannot replace it: ") + reason(error);
        throw WriteError(message + put_back(files, i));
    }
}

}  // namespace

void write_all(int fd, const QByteArray& bytes, const QString& name, const WriteCalls& calls) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = calls.write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        // write never returns 0 for a non-empty buffer; were it to, it would loop for ever.
        if (written <= 0) throw WriteError(cannot_write(name, written < 0 ? errno : EIO));
        data += written;
        left -= written;
    }
}

void write_outputs(const std::vector<OutputFile>& files, const WriteCalls& calls) {
    PendingFiles pending;
    try {
        for (const OutputFile& file : files) {
            if (file.target.toStdout) continue;
            pending.files.push_back({});
            pending.files.back().shown = file.target.shown;
            pending.files.back().target = QFile::encodeName(file.target.file);
            write_temporary(pending.files.back(), file.contents, calls);
        }
        for (const OutputFile& file : files)
            if (file.target.toStdout) write_all(calls.stdoutFd, file.contents, file.target.shown, calls);
    } catch (const WriteError& e) {
        throw WriteError(e.text() + kNothingChanged);
    }
    commit(pending.files, calls);
}

}  // namespace tessaly
