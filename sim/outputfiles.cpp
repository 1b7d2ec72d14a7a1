#include "sim/outputfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <memory>

#include "sim/inputerror.h"

namespace tessaly {

void check_writable(const QString& path) {
    const QFileInfo target(path);
    if (target.isDir()) throw InputError(path + QStringLiteral(": is a directory"));
    if (target.exists() && !target.isWritable()) throw InputError(path + QStringLiteral(": not writable"));
    // QSaveFile creates its temporary file beside the target.
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir()) throw InputError(path + QStringLiteral(": no such directory ") + folder.filePath());
    if (!folder.isWritable()) throw InputError(path + QStringLiteral(": directory not writable"));
}

void write_files(const std::vector<OutputFile>& files) {
    // Files not committed are discarded by their destructors.
    std::vector<std::unique_ptr<QSaveFile>> pending;
    for (const OutputFile& file : files) {
        auto out = std::make_unique<QSaveFile>(file.path);
        if (!out->open(QIODevice::WriteOnly) || out->write(file.contents) != file.contents.size())
            throw WriteError((file.path + QStringLiteral(": ") + out->errorString()).toStdString());
        pending.push_back(std::move(out));
    }
    QStringList written;
    for (const std::unique_ptr<QSaveFile>& out : pending) {
        if (!out->commit()) {
            QString message = out->fileName() + QStringLiteral(": ") + out->errorString();
            if (!written.isEmpty())
                message += QStringLiteral(" (already written: ") + written.join(", ") + ')';
            throw WriteError(message.toStdString());
        }
        written << out->fileName();
    }
}

}  // namespace tessaly
