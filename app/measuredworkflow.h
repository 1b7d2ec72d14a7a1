// MeasuredWorkflow: the window's measured spectrum. It is opened with the
// questions its file leaves open (x units, an observe frequency), drawn in
// grey under the simulation, and fitted to on a worker thread behind a
// window-modal progress dialog whose Cancel stops the fit at its next check.
// Errors are shown in the "Error" box of the window it belongs to.
#ifndef TESSALY_APP_MEASUREDWORKFLOW_H
#define TESSALY_APP_MEASUREDWORKFLOW_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <optional>

#include "app/fitworker.h"
#include "fit/fit.h"
#include "measured/measured_spectrum.h"

class Plot2DWidget;
class QWidget;

class MeasuredWorkflow : public QObject {
    Q_OBJECT

  public:
    // window: the parent of its dialogs and of this object; plot: where the
    // spectrum is drawn.
    MeasuredWorkflow(QWidget* window, Plot2DWidget* plot);
    ~MeasuredWorkflow() override;

    // Reads path for a simulation of `system` and draws it; a frequency of
    // another instrument is warned about. Returns whether it is shown.
    bool open(const QString& path, const tessaly::SpinSystem& system);
    void clear();
    bool isOpen() const { return measured_.has_value(); }

    // How the spectrum is drawn; each holds for spectra opened later too.
    // The whole measured range: the view reset to it, drags and zooms kept
    // to it, the simulation drawn where it exists; off: the simulated window.
    void setShowWholeMeasuredRange(bool on);
    // The grey trace drawn `lift` times the simulation's tallest point above
    // it (0: on it), the intensities refitted.
    void setTraceOffset(double lift);
    // The residual (measured − simulation scaled to it by the overlay's least
    // squares) drawn under both, the intensities refitted.
    void setShowResidual(bool on);

    // Asks what to vary and where (the view from fromPpm to toPpm offered),
    // then fits `start` on a worker thread. Ends with fitEnded().
    // Regions picked on the plot (ppm, low first), when any, are compared
    // instead of the typed one.
    void fit(const tessaly::SpinSystem& start, double fromPpm, double toPpm,
             const std::vector<std::pair<double, double>>& picked = {});

  signals:
    void statusMessage(const QString& text);
    // A fit ran to its end and was not cancelled; result.fitted carries the
    // standard errors and the fit's record; `note` says what was assumed on
    // the way (a nominal frequency taken as the measured one).
    void fitted(const tessaly::FitResult& result, const QString& note);
    // A fit has ended, fitted, cancelled or failed.
    void fitEnded();

  private:
    void showTrace();
    bool askWhatTheFileLacks(tessaly::MeasuredLack lack, tessaly::ReadOptions& options, double simulationMHz,
                             bool& cancelled);

    QWidget* window_;
    Plot2DWidget* plot_;
    std::optional<tessaly::MeasuredSpectrum> measured_;
    bool wholeRange_ = false;
    double traceLift_ = 0.0;
    bool residual_ = false;
    QPointer<QThread> thread_;  // the fit's, while it runs
    QPointer<FitWorker> worker_;
};

#endif
