/*
 * Evaluates a run's lines at the measured points, fits one factor between the two curves and keeps
 * the scaled simulation with the difference. The measured spectrum is moved in first, because the
 * evaluation, the fit and the residual all read it from there.
 */
#include "session/overlay.h"

#include <algorithm>
#include <utility>

#include "session/simulationrun.h"
#include "simulation/spectrumat.h"

namespace tessaly {

Overlay make_overlay(const SimulationRun& run, MeasuredSpectrum measured, std::optional<PpmRange> inView) {
    const Acquisition& acq = run.acquisition;
    Overlay overlay;
    overlay.measured = std::move(measured);
    const std::vector<double>& ppm = overlay.measured.ppm;
    // Hz divided by MHz is ppm: a window from 0 Hz, 1000 Hz wide at 500 MHz, runs from 0 to 2 ppm.
    overlay.fromPpm = inView ? std::min(inView->from, inView->to) : acq.fromHz / acq.frequency;
    overlay.toPpm = inView ? std::max(inView->from, inView->to) : (acq.fromHz + acq.swHz) / acq.frequency;

    // A run built without batches (by hand) shapes every line as its acquisition does.
    std::vector<double> simulated =
        run.shapedLines.empty()
            ? spectrum_at(stamped_lines(run.lines), acq.frequency, acq.lineWidth, ppm, acq.gaussianShare)
            : spectrum_at(run.shapedLines, acq.frequency, ppm);
    const double scale =
        least_squares_scale(simulated, overlay.measured.y, ppm, overlay.fromPpm, overlay.toPpm);
    // A negative or NaN factor fails this test too, so the simulation is never drawn upside down.
    overlay.scale = scale > 0.0 ? scale : 1.0;
    overlay.residual.resize(ppm.size());
    for (std::size_t k = 0; k < ppm.size(); ++k) {
        simulated[k] *= overlay.scale;
        overlay.residual[k] = overlay.measured.y[k] - simulated[k];
    }
    overlay.simulated = std::move(simulated);
    return overlay;
}

}  // namespace tessaly
