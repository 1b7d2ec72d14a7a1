// Answers every message box the moment it is shown and keeps what it said, so
// that a test can run paths that may report errors without a modal loop
// waiting forever, and can tell afterwards whether one appeared.
#ifndef TESSALY_TESTS_APP_MESSAGEBOXLOG_H
#define TESSALY_TESTS_APP_MESSAGEBOXLOG_H

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

class MessageBoxLog : public QObject {
  public:
    MessageBoxLog() { qApp->installEventFilter(this); }
    ~MessageBoxLog() override { qApp->removeEventFilter(this); }
    MessageBoxLog(const MessageBoxLog&) = delete;
    MessageBoxLog& operator=(const MessageBoxLog&) = delete;

    int count() const { return int(titles.size()); }
    void clear() {
        titles.clear();
        texts.clear();
    }

    QStringList titles;
    QStringList texts;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                titles << box->windowTitle();
                texts << box->text();
                // Closed from the box's own event loop, once it runs.
                QMetaObject::invokeMethod(box, &QDialog::reject, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

#endif
