// MoleculeRunner: the window's re-simulation of a molecule (or of a system
// under exchange) off the GUI thread, so that a large system (a second for 12 strongly coupled protons)
// never freezes the window while it is edited. One run at a time on a worker
// thread of its own; a request made during a run waits, and only the newest
// waiting request is run after it (edits made faster than runs finish are
// not run one by one). Results come back on the GUI thread, in request order.
#ifndef TESSALY_APP_MOLECULERUNNER_H
#define TESSALY_APP_MOLECULERUNNER_H

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

#include "session/simulationrun.h"
#include "simulation/spinsystem.h"

class MoleculeRunner : public QObject {
    Q_OBJECT

  public:
    explicit MoleculeRunner(QObject* parent = nullptr);
    // Waits for a run in progress; its result is dropped.
    ~MoleculeRunner() override;

    // A run: run_simulation of a system, or of a system under exchange; it
    // must own what it reads (it runs on the worker thread).
    using Job = std::function<tessaly::SimulationRun()>;

    // `ticket` comes back with the result, to tell runs of different systems apart.
    void request(Job job, unsigned ticket);
    // Drops a waiting request; a run in progress still reports.
    void dropPending() { pending_.reset(); }
    bool isBusy() const { return running_; }

  signals:
    void finished(const tessaly::SimulationRun& run, unsigned ticket);
    void failed(const QString& why, unsigned ticket);

  private:
    struct Request {
        Job job;
        unsigned ticket;
    };
    void start(const Request& request);
    void done(const std::shared_ptr<tessaly::SimulationRun>& run, const QString& why, unsigned ticket);

    QThread thread_;
    QObject* worker_ = nullptr;  // lives in thread_, the context of each run
    bool running_ = false;
    std::optional<Request> pending_;
};

#endif
