// What tessaly-sim fit says while it runs: once the first iteration is in,
// how to stop it, and then, every few seconds whatever the fit is doing, its
// stage, iteration and residual (a long evaluation of a large molecule can
// hold one iteration for minutes, so the reports come from a clock, not from
// the iterations).
#ifndef TESSALY_SIM_FITPROGRESS_H
#define TESSALY_SIM_FITPROGRESS_H

#include <QTextStream>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fit/fit.h"

namespace tessaly {

// How often every fit command reports.
constexpr std::chrono::seconds kFitReportEvery{3};

class FitReporter {
  public:
    // Reports on `err` every `interval` from a thread of its own until
    // destroyed; `err` is written under the reporter's lock only while it lives.
    FitReporter(QTextStream& err, std::chrono::milliseconds interval);
    ~FitReporter();
    FitReporter(const FitReporter&) = delete;
    FitReporter& operator=(const FitReporter&) = delete;

    // For FitProgress::onIteration, called from the fitting thread.
    void iteration(int stage, int iteration, double cost);

  private:
    void report_loop();

    QTextStream& err_;
    const std::chrono::milliseconds interval_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool started_ = false;  // an iteration has been reported
    int stage_ = 0, iteration_ = 0;
    double cost_ = 0.0;
    std::thread thread_;
};

}  // namespace tessaly

#endif
