#include "sim/overlay.h"

#include <algorithm>
#include <utility>

#include "sim/plotexport.h"
#include "sim/simulationrun.h"
#include "simulation/spectrumat.h"

namespace tessaly {

Overlay make_overlay(const SimulationRun& run, MeasuredSpectrum measured, const PlotSettings& plot) {
    const Acquisition& acq = run.acquisition;
    Overlay overlay;
    overlay.measured = std::move(measured);
    const std::vector<double>& ppm = overlay.measured.ppm;
    const double unit = plot.units == AxisUnits::Hz ? acq.frequency : 1.0;
    overlay.fromPpm = plot.hasRange ? std::min(plot.from, plot.to) / unit : acq.fromHz / acq.frequency;
    overlay.toPpm =
        plot.hasRange ? std::max(plot.from, plot.to) / unit : (acq.fromHz + acq.swHz) / acq.frequency;

    std::vector<double> simulated = spectrum_at(stamped_lines(run.lines), acq.frequency, acq.lineWidth, ppm);
    const double scale =
        least_squares_scale(simulated, overlay.measured.y, ppm, overlay.fromPpm, overlay.toPpm);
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
