// FitWorker: one fit on a thread of its own (Qt's worker pattern). Moved to
// that thread, its run() fits the request and emits progress while it
// iterates and finished() or failed() once at the end; cancel() may be
// called from any thread and takes effect at the fit's next check.
#ifndef TESSALY_APP_FITWORKER_H
#define TESSALY_APP_FITWORKER_H

#include <QObject>
#include <QString>
#include <atomic>

#include "fit/fit.h"

class FitWorker : public QObject {
    Q_OBJECT

  public:
    explicit FitWorker(tessaly::FitRequest request) : request_(std::move(request)) {}

    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

  public slots:
    void run();

  signals:
    // stage 0 is the broadest; iteration counts over all stages.
    void progress(int stage, int iteration, double cost);
    void finished(const tessaly::FitResult& result);
    // The request could not be fitted; the text says why.
    void failed(const QString& message);

  private:
    tessaly::FitRequest request_;
    std::atomic<bool> cancelled_{false};
};

#endif
