/*
 * Reports a running fit from a separate thread. The fitting thread stores its latest stage,
 * iteration and cost through iteration(), and report_loop prints them at each interval; one mutex
 * guards both these values and the writes to err_.
 */
#include "sim/fitprogress.h"

#include <QCoreApplication>

namespace tessaly {

// The thread starts during construction and uses the mutex, the condition variable and the flags
// at once, so thread_ has to remain the last member declared.
FitReporter::FitReporter(QTextStream& err, std::chrono::milliseconds interval)
    : err_(err), interval_(interval), thread_([this] { report_loop(); }) {}

FitReporter::~FitReporter() {
    {
        // Setting the flag under the lock keeps the loop from missing the wake-up between testing
        // it and going to sleep.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void FitReporter::iteration(int stage, int iteration, double cost) {
    const std::lock_guard<std::mutex> lock(mutex_);
    stage_ = stage;
    iteration_ = iteration;
    cost_ = cost;
    if (started_) return;
    started_ = true;
    // Said once the first iteration runs, so that a user (or a test) knows
    // the fit is under way and Ctrl-C keeps its best point.
    err_ << QCoreApplication::applicationName()
         << QStringLiteral(": fitting; Ctrl-C stops and keeps the best point so far, twice ends at once\n");
    err_.flush();
}

void FitReporter::report_loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the predicate's value: false after a full interval, which prints a report,
    // and true once stopping, which ends the loop without waiting the interval out.
    while (!wake_.wait_for(lock, interval_, [this] { return stopping_; })) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_).count();
        err_ << QCoreApplication::applicationName() << ": ";
        if (started_)
            err_ << QStringLiteral("fitting: stage %1, iteration %2, residual %3 (%4 s)\n")
                        .arg(stage_ + 1)
                        .arg(iteration_)
                        .arg(cost_, 0, 'g', 6)
                        .arg(seconds);
        else
            err_ << QStringLiteral("fitting: computing the starting point (%1 s)\n").arg(seconds);
        err_.flush();
    }
}

}  // namespace tessaly
