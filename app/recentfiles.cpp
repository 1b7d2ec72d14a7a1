/*
 * Keeps a most-recent-first list of file paths in the settings under key_ and mirrors it in a
 * menu. The list is read from the settings each time, and add stores it before rebuild reads it
 * again.
 */
#include "app/recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

RecentFiles::RecentFiles(QMenu* menu, const QString& key, QObject* parent)
    : QObject(parent), menu_(menu), key_(key) {
    rebuild();
}

QStringList RecentFiles::paths() const {
    return QSettings().value(key_).toStringList();
}

void RecentFiles::add(const QString& path) {
    // Made absolute so that one file reached by different relative paths is listed once.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList recent = paths();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > kKept) recent.removeLast();
    QSettings().setValue(key_, recent);
    rebuild();
}

QStringList RecentFiles::shownNames(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) names << QFileInfo(path).fileName();
    QStringList shown;
    for (int i = 0; i < paths.size(); ++i)
        shown << (names.count(names[i]) > 1
                      ? QStringLiteral("%1 (%2)").arg(names[i], QDir::toNativeSeparators(QFileInfo(paths[i]).path()))
                      : names[i]);
    return shown;
}

void RecentFiles::rebuild() {
    // Deletes the old actions too, and their connections with them.
    menu_->clear();
    const QStringList recent = paths();
    const QStringList shown = shownNames(recent);
    for (int i = 0; i < recent.size(); ++i) {
        QAction* open = menu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown[i]));
        open->setToolTip(recent[i]);
        const QString path = recent[i];
        connect(open, &QAction::triggered, this, [this, path] { emit chosen(path); });
    }
    menu_->setEnabled(!recent.isEmpty());
}
