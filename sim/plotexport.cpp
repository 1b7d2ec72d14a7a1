/*
 * Turns a finished run into a QImage or into the bytes of a PNG, SVG or PDF. The constructor of
 * RunPicture does the work: it fills a data store, then the decorations, then a view fitted to
 * both, and the plot functions hand these three to the painters. Each call builds its own
 * RunPicture and only reads the run, so several pictures can be drawn from one run. ppm_range
 * stands apart: it gives the caller the plotted range in ppm for making the overlay.
 */
#include "sim/plotexport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plot/datastore.h"
#include "plot/plotpainter.h"
#include "plot/plotpictures.h"
#include "plot/plotview.h"
#include "plot/ratiotext.h"

namespace tessaly {

namespace {

// A run as the window would show it, sized and ranged as asked.
class RunPicture {
  public:
    // The steps build on each other: the limits are taken from the filled store, the view is
    // fitted to the limits, and the overlay comes last because it widens the intensity range of
    // that view.
    RunPicture(const SimulationRun& run, const PlotSettings& settings) {
        const bool hz = settings.units == AxisUnits::Hz;
        store_.units = hz ? 1 : 0;
        store_.np = run.acquisition.np;
        store_.swHz = run.acquisition.swHz;
        store_.frequency = run.acquisition.frequency;
        store_.parameters = run.parameters;
        store_.xvector = abscissa(run.acquisition, settings.units);
        store_.yvector = run.yvector;
        // Brings the simulated curve to the height of the measured one. It must happen before
        // dataLimits, or the view would be fitted to the unscaled curve. Only the copy in the
        // store changes.
        if (run.overlay)
            for (double& v : store_.yvector) v *= run.overlay->scale;
        decorations_.xUnits = hz ? QStringLiteral("Hz") : QStringLiteral("ppm");
        for (const TableGroup& group : run.groups)
            decorations_.markers.append({group.shift, QString::fromStdString(group.label)});
        decorations_.note = ratioText(run.parameters, run.acquisition.frequency);

        const DataLimits limits = dataLimits(store_);
        view_.setSize(settings.size.width(), settings.size.height());
        if (settings.hasRange)
            view_.fitXRange(settings.from, settings.to, store_.xvector, store_.yvector, limits.yMin,
                            limits.yMax);
        else
            view_.fitTo(limits.xMin, limits.xMax, limits.yMin, limits.yMax);
        for (const auto& [from, to] : settings.regionsPpm) decorations_.shadedPpm.append({from, to});
        if (run.overlay) addOverlay(*run.overlay, settings.regionsPpm);
    }

    const DataStore& store() const { return store_; }
    const PlotDecorations& decorations() const { return decorations_; }
    const PlotView& view() const { return view_; }

  private:
    // The measured spectrum in grey under the curve and the residual below
    // both, its zero a fifth of the measured height under the baseline, only
    // inside `regions` when there are any (a fit compared nothing else); the
    // intensity axis then spans all three over the plotted range.
    void addOverlay(const Overlay& overlay, const std::vector<std::pair<double, double>>& regions) {
        const std::vector<double>& ppm = overlay.measured.ppm;
        // Takes the view as padded by 0.2 of the data height below and 0.1 above, and strips that
        // again, as fitTo is called anew at the end. For a view from -2 to 11 the span is 13, so
        // low is -2 + 2 = 0 and high is 11 - 1 = 10.
        double low = view_.yMin() + 0.2 / 1.3 * view_.ySpan(),
               high = view_.yMax() - 0.1 / 1.3 * view_.ySpan();
        double tallest = 0.0;
        for (std::size_t k = 0; k < ppm.size(); ++k)
            if (ppm[k] >= overlay.fromPpm && ppm[k] <= overlay.toPpm)
                tallest = std::max(tallest, std::fabs(overlay.measured.y[k]));
        // A tallest measured point of 50 puts the residual's zero at -10. Without a point in the
        // range tallest stays 0 and the residual is not moved.
        const double offset = -0.2 * tallest;
        PlotTrace measured{ppm, overlay.measured.y, QColor(150, 150, 150), 1.5, false};
        PlotTrace residual{ppm, overlay.residual, QColor(0, 110, 0), 0.8, false};
        // Shifts the trace's own copy; the overlay keeps the true differences for the CSV.
        for (double& v : residual.y) v += offset;
        for (std::size_t k = 0; k < ppm.size(); ++k) {
            if (ppm[k] < overlay.fromPpm || ppm[k] > overlay.toPpm) continue;
            low = std::min({low, measured.y[k], residual.y[k]});
            high = std::max({high, measured.y[k], residual.y[k]});
        }
        // Moved only now, since the loop above still reads it. The residual is moved only when
        // there are no regions, for otherwise the loop below copies from it.
        decorations_.traces = {std::move(measured)};
        if (regions.empty()) decorations_.traces.push_back(std::move(residual));
        for (const auto& [a, b] : regions) {
            PlotTrace inside{{}, {}, residual.colour, residual.width, false};
            // Both ends count as inside, whichever is given first. Each region gets a trace of its
            // own, so points of separate regions are not joined into one.
            for (std::size_t k = 0; k < ppm.size(); ++k)
                if (ppm[k] >= std::min(a, b) && ppm[k] <= std::max(a, b)) {
                    inside.ppm.push_back(ppm[k]);
                    inside.y.push_back(residual.y[k]);
                }
            decorations_.traces.push_back(std::move(inside));
        }
        view_.fitTo(view_.xMin(), view_.xMax(), low, high);
    }

    DataStore store_;
    PlotDecorations decorations_;
    PlotView view_;
};

}  // namespace

std::optional<PpmRange> ppm_range(const PlotSettings& settings, double frequency) {
    if (!settings.hasRange) return std::nullopt;
    const double unit = settings.units == AxisUnits::Hz ? frequency : 1.0;
    // Hz divided by MHz gives ppm: 500 to 1000 Hz at 500 MHz is 1 to 2 ppm. The order of the ends
    // is kept as given.
    return PpmRange{settings.from / unit, settings.to / unit};
}

QImage plot_image(const SimulationRun& run, const PlotSettings& settings) {
    const RunPicture picture(run, settings);
    return plotImage(picture.store(), picture.decorations(), picture.view());
}

QByteArray plot_png(const SimulationRun& run, const PlotSettings& settings) {
    const RunPicture picture(run, settings);
    return plotPng(picture.store(), picture.decorations(), picture.view());
}

QByteArray plot_pdf(const SimulationRun& run, const PlotSettings& settings, const QString& title) {
    const RunPicture picture(run, settings);
    return plotPdf(picture.store(), picture.decorations(), picture.view(), title);
}

QByteArray plot_svg(const SimulationRun& run, const PlotSettings& settings, const QString& title) {
    const RunPicture picture(run, settings);
    return plotSvg(picture.store(), picture.decorations(), picture.view(), title);
}

}  // namespace tessaly
