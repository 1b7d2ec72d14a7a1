#include "app/measuredworkflow.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>
#include <exception>
#include <utility>

#include "app/fitdialog.h"
#include "app/fitworker.h"
#include "plot/plot2dwidget.h"
#include "session/fitsession.h"
#include "session/measuredopen.h"

MeasuredWorkflow::MeasuredWorkflow(QWidget* window, Plot2DWidget* plot)
    : QObject(window), window_(window), plot_(plot) {}

MeasuredWorkflow::~MeasuredWorkflow() {
    // A window closed during a fit: stop it at its next check and wait.
    if (!thread_) return;
    if (worker_) worker_->cancel();
    thread_->quit();
    thread_->wait();
}

// Asked for once each; false when there was nothing to ask or the user
// cancelled (then `cancelled`).
bool MeasuredWorkflow::askWhatTheFileLacks(tessaly::MeasuredLack lack, tessaly::ReadOptions& options,
                                           double simulationMHz, bool& cancelled) {
    bool ok = false;
    if (lack == tessaly::MeasuredLack::XUnits && options.csvUnits == tessaly::XUnits::Unknown) {
        const QString units = QInputDialog::getItem(
            window_, tr("Measured Spectrum"), tr("The file does not say its x units; they are in:"),
            {QStringLiteral("ppm"), QStringLiteral("Hz")}, 0, false, &ok);
        options.csvUnits = units == QLatin1String("Hz") ? tessaly::XUnits::Hz : tessaly::XUnits::Ppm;
    } else if (lack == tessaly::MeasuredLack::ObserveFrequency && options.observeMHz == 0.0) {
        options.observeMHz = QInputDialog::getDouble(
            window_, tr("Measured Spectrum"), tr("Observe frequency of the measured spectrum (MHz):"),
            simulationMHz, tessaly::limits::kMinFrequency, tessaly::limits::kMaxFrequency, 4, &ok);
    } else {
        return false;
    }
    cancelled = !ok;
    return ok;
}

bool MeasuredWorkflow::open(const QString& path, const tessaly::SpinSystem& system) {
    tessaly::ReadOptions options;
    tessaly::MeasuredSpectrum measured;
    for (;;) {
        try {
            // Drawn in ppm, or in Hz at the window's own frequency: a file in ppm needs none of its own.
            measured = tessaly::open_measured_spectrum(QFile::encodeName(path).toStdString(), options,
                                                       system.settings.frequency);
            break;
        } catch (const tessaly::MeasuredOpenError& e) {
            bool cancelled = false;
            if (askWhatTheFileLacks(e.lack(), options, system.settings.frequency, cancelled)) continue;
            if (!cancelled) QMessageBox::critical(window_, tr("Error"), QString::fromStdString(e.what()));
            return false;
        } catch (const std::exception& e) {  // memory: no exception may leave a slot
            QMessageBox::critical(window_, tr("Error"), QString::fromLocal8Bit(e.what()));
            return false;
        }
    }
    // Another instrument than the simulation's is drawn, but not silently.
    QString frequencyNote;
    try {
        std::string note;
        tessaly::at_measured_frequency(system, measured, &note);
        frequencyNote = QString::fromStdString(note);
    } catch (const tessaly::FrequencyMismatchError& e) {
        frequencyNote = QString::fromStdString(e.what());
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Measured Spectrum"), frequencyNote,
                                    QMessageBox::Ok, window_);
        box->setObjectName(QStringLiteral("frequencyWarning"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    measured_ = std::move(measured);
    showTrace();
    if (wholeRange_) plot_->resetView();
    const QString shown =
        tr("Measured spectrum %1 shown under the simulation").arg(QFileInfo(path).fileName());
    emit statusMessage(frequencyNote.isEmpty() ? shown : shown + QStringLiteral("; ") + frequencyNote);
    return true;
}

void MeasuredWorkflow::showTrace() {
    if (!measured_) return;
    PlotTrace trace;
    trace.ppm = measured_->ppm;
    trace.y = measured_->y;
    trace.colour = QColor(150, 150, 150);
    trace.width = 1.5;
    trace.matchCurveInView = true;
    trace.lift = traceLift_;
    trace.withResidual = residual_;
    plot_->setTraces({std::move(trace)});
}

void MeasuredWorkflow::setShowWholeMeasuredRange(bool on) {
    wholeRange_ = on;
    plot_->setDataRangeIncludesTraces(on);
    if (isOpen()) plot_->resetView();
}

void MeasuredWorkflow::setTraceOffset(double lift) {
    traceLift_ = lift;
    showTrace();
    plot_->fitIntensities();
}

void MeasuredWorkflow::setShowResidual(bool on) {
    residual_ = on;
    showTrace();
    plot_->fitIntensities();
}

void MeasuredWorkflow::clear() {
    plot_->setTraces({});
    measured_.reset();
}

void MeasuredWorkflow::fit(const tessaly::SpinSystem& start, double fromPpm, double toPpm,
                           const std::vector<std::pair<double, double>>& picked) {
    if (!measured_) return;
    FitDialog dialog(window_, start, fromPpm, toPpm, picked);
    if (dialog.exec() != QDialog::Accepted) return;
    tessaly::FitRequest request;
    std::string note;
    try {
        request = tessaly::fit_request(start, *measured_, &note);
    } catch (const std::exception& e) {  // FrequencyMismatchError
        QMessageBox::critical(window_, tr("Error"), QString::fromStdString(e.what()));
        return;
    }
    if (!note.empty()) emit statusMessage(QString::fromStdString(note));
    dialog.applyTo(request);
    // What the fitted system's record says of the request (the spectrum
    // itself stays with the worker).
    tessaly::FitRequest described;
    described.regionsPpm = request.regionsPpm;
    described.loss = request.loss;

    // The modal progress dialog keeps the window from simulating meanwhile
    // (the spin-operator cache is shared with the fit's thread).
    auto* progress = new QProgressDialog(tr("Fitting…"), tr("Cancel"), 0, 0, window_);
    progress->setWindowTitle(tr("Fit to Measured Spectrum"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    auto* thread = new QThread(this);
    auto* worker = new FitWorker(std::move(request));
    thread_ = thread;
    worker_ = worker;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &FitWorker::run);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(progress, &QProgressDialog::canceled, this, [worker] { worker->cancel(); });
    connect(worker, &FitWorker::progress, progress, [progress](int stage, int iteration, double cost) {
        progress->setLabelText(
            tr("Stage %1, iteration %2, cost %3").arg(stage + 1).arg(iteration).arg(cost, 0, 'g', 4));
    });
    // The end is announced once the thread has stopped, so that nothing of
    // the fit outlives a window closed right after it.
    connect(thread, &QThread::finished, this, [this, progress] {
        progress->deleteLater();
        emit fitEnded();
    });
    const QString assumed = QString::fromStdString(note);
    connect(worker, &FitWorker::finished, this,
            [this, worker, thread, assumed, described](const tessaly::FitResult& result) {
                thread->quit();
                if (worker->isCancelled()) return;
                // Kept with its standard errors and the fit's record, as tessaly-sim writes it.
                tessaly::FitResult kept = result;
                kept.fitted = tessaly::fitted_system_with_record(result, described);
                emit fitted(kept, assumed);
            });
    connect(worker, &FitWorker::failed, this, [this, thread](const QString& message) {
        thread->quit();
        QMessageBox::critical(window_, tr("Error"), message);
    });
    thread->start();
    progress->show();
}
