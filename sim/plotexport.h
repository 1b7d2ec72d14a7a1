// Pictures of a tessaly-sim run: the window's plot, painted by the same
// drawPlot as the window's widget into a PNG image or a one-page PDF. Needs a
// QGuiApplication for the fonts (the offscreen platform will do).
#ifndef TESSALY_SIM_PLOTEXPORT_H
#define TESSALY_SIM_PLOTEXPORT_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "session/overlay.h"
#include "session/simulationrun.h"

namespace tessaly {

struct PlotSettings {
    // Pixels of a PNG or SVG, its text and lines drawn larger on a large one
    // (pictureScale); the PDF is a landscape paper page of its own (plotPdfPage).
    QSize size{1200, 600};
    AxisUnits units = AxisUnits::Ppm;
    // The visible part of the axis, in its units, in either order; without it
    // the whole spectrum. The intensity axis fits what is visible.
    bool hasRange = false;
    double from = 0.0;
    double to = 0.0;
    // A fit's regions in ppm, each in either order: shaded, and an overlay's
    // residual drawn only inside them. Empty: no shading, the whole residual.
    std::vector<std::pair<double, double>> regionsPpm;
};

// The range of settings in ppm at `frequency` MHz, if it has one.
std::optional<PpmRange> ppm_range(const PlotSettings& settings, double frequency);

// The plot on a white image of settings.size.
QImage plot_image(const SimulationRun& run, const PlotSettings& settings);

// PNG file contents of plot_image.
QByteArray plot_png(const SimulationRun& run, const PlotSettings& settings);

// SVG file contents of settings.size, drawn as vectors.
QByteArray plot_svg(const SimulationRun& run, const PlotSettings& settings, const QString& title);

// PDF file contents: one landscape A4 or Letter page, drawn as vectors.
QByteArray plot_pdf(const SimulationRun& run, const PlotSettings& settings, const QString& title);

}  // namespace tessaly

#endif
