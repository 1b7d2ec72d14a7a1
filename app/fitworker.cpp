/*
 * Runs one fit and reports by signals: run_fit gets a pointer to the atomic cancel flag, so a
 * cancel set from another thread reaches it midway.
 */
#include "app/fitworker.h"

#include <exception>

#include "session/fitsession.h"

void FitWorker::run() {
    tessaly::FitProgress watch;
    watch.cancel = &cancelled_;
    watch.onIteration = [this](int stage, int iteration, double cost) { emit progress(stage, iteration, cost); };
    try {
        const tessaly::FitResult result = tessaly::run_fit(request_, &watch);
        emit finished(result);
    } catch (const std::exception& e) {  // FitError and the line model's: the input's; memory
        emit failed(QString::fromLocal8Bit(e.what()));
    }
}
