// RecentFiles: a list of recently used files kept in QSettings under one key
// and shown in a menu, newest first. Two files of the same name are told
// apart by their folder. Choosing an entry emits chosen(path).
#ifndef TESSALY_APP_RECENTFILES_H
#define TESSALY_APP_RECENTFILES_H

#include <QObject>
#include <QString>
#include <QStringList>

class QMenu;

class RecentFiles : public QObject {
    Q_OBJECT

  public:
    // `menu` (not owned) shows the list kept under `key`.
    RecentFiles(QMenu* menu, const QString& key, QObject* parent);

    // Puts path first, keeping at most kKept.
    void add(const QString& path);
    QStringList paths() const;

    // What the menu shows for each of `paths`: the file name, and its folder
    // where another entry has the same name.
    static QStringList shownNames(const QStringList& paths);

    static constexpr int kKept = 8;

  signals:
    void chosen(const QString& path);

  private:
    void rebuild();

    QMenu* menu_;
    QString key_;
};

#endif
