// The title a window shows: Qt replaces the "[*]" placeholder of its title
// with "*" while the window is modified and drops it otherwise.
#ifndef TESSALY_TESTS_APP_WINDOWTITLE_H
#define TESSALY_TESTS_APP_WINDOWTITLE_H

#include <QString>
#include <QWidget>

inline QString shownTitle(const QWidget& window) {
    QString title = window.windowTitle();
    return title.replace(QStringLiteral("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
}

#endif
