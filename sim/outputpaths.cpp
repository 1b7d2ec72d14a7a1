/*
 * Settles, before a run computes anything, where each output will go and whether it may go there.
 * resolve_outputs notes which files and folders are read, has resolve turn each request into a
 * canonical target through existing_file or new_file, and compares that target with the inputs and
 * the earlier outputs. refuse_standard_output_on makes the matching check for a redirected
 * standard output. The first problem found throws InputError. These checks only look and create
 * nothing, so the file system may still change before the outputs are written.
 */
#include "sim/outputpaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "measured/bruker_folder.h"
#include "sim/inputerror.h"
#include "sim/usertext.h"
#include "text/regularfile.h"

namespace tessaly {

namespace {

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString shown_path(const QByteArray& native) {
    return quote_user_text(QFile::decodeName(native));
}

[[noreturn]] void refuse(const QString& shown, const QString& why) {
    throw InputError(shown + QStringLiteral(": ") + why);
}

// error is errno, read before anything else can change it.
[[noreturn]] void refuse_for(const QString& shown, int error) {
    refuse(shown, QStringLiteral("cannot be written: ") + reason(error));
}

// Which file a path names, to tell when two paths name one file.
struct Identity {
    bool exists = false;  // then device and inode, else canonical
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray canonical;

    // Device and inode see through links and spelling, so two hard links to one file are equal. A
    // missing file has no inode and is compared by path instead: from /work, out.json and
    // ./out.json both become /work/out.json. An existing file never equals a missing one.
    bool operator==(const Identity& other) const {
        if (exists != other.exists) return false;
        return exists ? device == other.device && inode == other.inode : canonical == other.canonical;
    }
};

// On failure errno is still the one realpath set, and the callers read it. With a null buffer
// realpath allocates the result, which is freed here.
std::optional<QByteArray> canonical_path(const QByteArray& native) {
    char* resolved = ::realpath(native.constData(), nullptr);
    if (!resolved) return std::nullopt;
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// The file is replaced by renaming a new one over it, which needs its folder writable.
void require_writable_folder(const QString& shown, const QByteArray& folder) {
    // Making or renaming an entry in a folder takes both write and search permission on it.
    if (::access(folder.constData(), W_OK | X_OK) == 0) return;
    const int error = errno;
    refuse(shown,
           QStringLiteral("its folder %1 cannot be written to: %2").arg(shown_path(folder), reason(error)));
}

// Expects an absolute path. A slash at position 0 is the root itself: /a.json gives /, not an
// empty name, and /data/a.json gives /data.
QByteArray folder_of(const QByteArray& canonical) {
    const qsizetype slash = canonical.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : canonical.left(slash);
}

OutputTarget existing_file(const QString& shown, const QByteArray& native, const struct stat& st,
                           Identity& identity) {
    if (!S_ISREG(st.st_mode)) refuse(shown, QString::fromStdString(not_a_regular_file(st.st_mode)));
    // A rename asks only for a writable folder, so without this test a read-only file would be
    // replaced all the same.
    if (::access(native.constData(), W_OK) != 0) refuse_for(shown, errno);
    const std::optional<QByteArray> canonical = canonical_path(native);
    if (!canonical) refuse_for(shown, errno);
    // Checks the folder of the file a link leads to, not the link's own, because the canonical
    // path is what gets replaced and the link stays.
    require_writable_folder(shown, folder_of(*canonical));
    identity = {true, st.st_dev, st.st_ino, {}};
    return {shown, false, QFile::decodeName(*canonical)};
}

OutputTarget new_file(const QString& shown, const QByteArray& native, Identity& identity) {
    struct stat link;
    // stat has just failed with ENOENT, so an entry that lstat does find is a link leading
    // nowhere; going on would replace the link itself.
    if (::lstat(native.constData(), &link) == 0)
        refuse(shown, QStringLiteral("is a symbolic link to a missing file"));
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray name = native.mid(slash + 1);
    // A path ending in a slash, such as results/ where no such folder exists, leaves no name.
    if (name.isEmpty()) refuse(shown, QStringLiteral("names a folder, not a file"));
    // out.json gives the current folder, /out.json the root, and a/out.json gives a.
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : native.left(slash);
    // realpath needs an existing path, so only the folder is resolved and the new name is appended
    // to it.
    const std::optional<QByteArray> canonicalFolder = canonical_path(folder);
    if (!canonicalFolder) {
        const int error = errno;
        refuse(shown, error == ENOENT
                          ? QStringLiteral("its folder %1 does not exist").arg(shown_path(folder))
                          : QStringLiteral("its folder %1: %2").arg(shown_path(folder), reason(error)));
    }
    require_writable_folder(shown, *canonicalFolder);
    // The root already ends in a slash; adding another would give //out.json, which would not
    // compare equal to /out.json.
    const QByteArray canonical =
        *canonicalFolder + (canonicalFolder->endsWith('/') ? QByteArray() : QByteArray("/")) + name;
    identity = {false, 0, 0, canonical};
    return {shown, false, QFile::decodeName(canonical)};
}

OutputTarget resolve(const OutputRequest& request, Identity& identity) {
    const QString shown = QStringLiteral("--%1 %2").arg(request.option, quote_user_text(request.path));
    const QByteArray native = QFile::encodeName(request.path);
    struct stat st;
    if (::stat(native.constData(), &st) == 0) return existing_file(shown, native, st, identity);
    // ENOENT alone means that the file, its folder or a link's target is missing, which new_file
    // sorts out. Other errors, such as a folder that may not be searched, are refused with the
    // system's reason.
    if (errno != ENOENT) refuse_for(shown, errno);
    return new_file(shown, native, identity);
}

}  // namespace

// Returns one target for each request, in the same order, so callers may match them by index.
std::vector<OutputTarget> resolve_outputs(const std::vector<OutputRequest>& requests,
                                          const std::vector<InputFile>& inputs) {
    std::vector<std::pair<Identity, QString>> read;  // the inputs and what they are
    std::vector<std::pair<QByteArray, QString>> folders;  // inputs that are folders (data sets), canonical
    for (const InputFile& file : inputs) {
        const QByteArray native = QFile::encodeName(file.path);
        struct stat st;
        // An input that cannot be found has nothing to overwrite and is passed over here.
        if (::stat(native.constData(), &st) != 0) continue;
        read.emplace_back(Identity{true, st.st_dev, st.st_ino, {}}, file.what);
        // A spectrometer's data set, however it is named (its folder, pdata/N
        // or 1r), reads files beside the one named: its whole folder is kept.
        const std::string dataSet = bruker::data_set_folder(native.toStdString());
        const QByteArray folder = !dataSet.empty() ? QByteArray::fromStdString(dataSet)
                                  : S_ISDIR(st.st_mode) ? native
                                                        : QByteArray();
        if (folder.isEmpty()) continue;
        // The closing slash keeps the prefix test below to whole names: /data/run1/ matches
        // /data/run1/out.json but not /data/run10/out.json.
        if (const std::optional<QByteArray> canonical = canonical_path(folder))
            folders.emplace_back(*canonical + (canonical->endsWith('/') ? "" : "/"), file.what);
    }
    std::vector<OutputTarget> targets;
    std::vector<std::pair<Identity, QString>> files;  // and how they are shown
    for (const OutputRequest& request : requests) {
        if (request.path == QLatin1String("-")) {
            // Has no path to compare with the others; a redirected standard output is the business
            // of refuse_standard_output_on.
            targets.push_back({QStringLiteral("standard output"), true, {}});
            continue;
        }
        Identity identity;
        targets.push_back(resolve(request, identity));
        // Refers into targets and holds only until the next push_back, so files gets a copy.
        const QString& shown = targets.back().shown;
        for (const auto& [input, what] : read)
            if (identity == input)
                refuse(shown, QStringLiteral("is the %1, which it would overwrite").arg(what));
        // Nothing is written in a folder that is read.
        const QByteArray written = QFile::encodeName(targets.back().file);
        // The target is canonical, so a path that enters the folder through a link is caught as
        // well.
        for (const auto& [folder, what] : folders)
            if (written.startsWith(folder))
                refuse(shown, QStringLiteral("lies inside the %1, which it would change").arg(what));
        for (const auto& [other, otherShown] : files)
            if (other == identity) refuse(shown, QStringLiteral("is the same file as ") + otherShown);
        files.emplace_back(identity, shown);
    }
    return targets;
}

void refuse_standard_output_on(const std::vector<OutputRequest>& outputs,
                               const std::vector<InputFile>& inputs, int stdoutFd) {
    struct stat out;
    // fstat describes whatever the shell connected to the descriptor, so a redirection is
    // recognised by device and inode without knowing its path.
    if (::fstat(stdoutFd, &out) != 0) return;  // closed: nothing goes there
    const auto same = [&out](const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_dev == out.st_dev &&
               st.st_ino == out.st_ino;
    };
    for (const OutputRequest& request : outputs)
        if (request.path != QLatin1String("-") && same(request.path))
            throw InputError(QStringLiteral("standard output is the file of --%1 %2; both would write it and "
                                            "one would be lost: redirect standard output elsewhere")
                                 .arg(request.option, quote_user_text(request.path)));
    // Only a regular file loses its contents by being written; a terminal or /dev/null may be both
    // input and standard output. The outputs above are compared whatever the kind.
    if (!S_ISREG(out.st_mode)) return;
    for (const InputFile& input : inputs)
        if (!input.path.isEmpty() && same(input.path))
            throw InputError(QStringLiteral("standard output is the %1 %2, which it would overwrite: "
                                            "redirect standard output elsewhere")
                                 .arg(input.what, quote_user_text(input.path)));
}

}  // namespace tessaly
