/*
 * Runs jobs one at a time on a worker thread and reports each outcome on this object's thread.
 * request starts a job or parks it in pending_; the worker posts the result back to done, which
 * starts the parked job and then emits. running_ and pending_ have no lock, so request and
 * dropPending must be called on this object's thread.
 */
#include "app/moleculerunner.h"

#include <exception>
#include <memory>

#include "quorvex/base/exceptions.h"

MoleculeRunner::MoleculeRunner(QObject* parent) : QObject(parent) {
    // Has no parent, because Qt does not move an object with a parent to another thread.
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.setObjectName(QStringLiteral("moleculeRunner"));
    thread_.start();
}

MoleculeRunner::~MoleculeRunner() {
    // quit must come first: the thread's event loop would otherwise keep running and wait would
    // not return.
    thread_.quit();
    thread_.wait();
}

void MoleculeRunner::request(Job job, unsigned ticket) {
    if (running_) {
        // Replaces a request already waiting, which then reports nothing: with 1 running, 2 and
        // then 3 arriving, 3 follows 1.
        pending_ = Request{std::move(job), ticket};
        return;
    }
    start(Request{std::move(job), ticket});
}

void MoleculeRunner::start(const Request& request) {
    running_ = true;
    QMetaObject::invokeMethod(
        worker_,
        [this, job = request.job, ticket = request.ticket] {
            std::shared_ptr<tessaly::SimulationRun> run;
            QString why;
            try {
                run = std::make_shared<tessaly::SimulationRun>(job());
            } catch (const quorvex::MatrixException& e) {
                why = QString::fromStdString(e.message);
            } catch (const std::exception& e) {  // the simulation's, memory
                why = QString::fromLocal8Bit(e.what());
            }
            // Queued to this object: dropped if it is gone (its destructor
            // waits for this run, then its pending events die with it).
            QMetaObject::invokeMethod(
                this, [this, run, why, ticket] { done(run, why, ticket); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void MoleculeRunner::done(const std::shared_ptr<tessaly::SimulationRun>& run, const QString& why,
                          unsigned ticket) {
    running_ = false;
    if (pending_) {
        const Request next = std::move(*pending_);
        pending_.reset();
        // Started before the signals below, so a slot that calls request queues behind it.
        start(next);
    }
    if (run)
        emit finished(*run, ticket);
    else
        emit failed(why, ticket);
}
