// Driving modal dialogs and popup menus from a test: the widget runs its own
// event loop, so the test's answer is queued to run inside that loop.
#ifndef TESSALY_TESTS_APP_DIALOGDRIVER_H
#define TESSALY_TESTS_APP_DIALOGDRIVER_H

#include <QApplication>
#include <QTimer>
#include <QWidget>

// Calls handle(widget) once a popup or modal widget of class T is up. Gives
// up after `attempts` turns of the event loop, or when `context` is
// destroyed, so a widget that never appears leaves nothing behind.
template <class T, class Handler>
void whenShown(QObject* context, Handler handle, int attempts = 100) {
    QTimer::singleShot(0, context, [context, handle, attempts]() mutable {
        QWidget* up = QApplication::activePopupWidget();
        if (!up) up = QApplication::activeModalWidget();
        if (T* widget = qobject_cast<T*>(up))
            handle(widget);
        else if (attempts > 0)
            whenShown<T>(context, handle, attempts - 1);
    });
}

#endif
