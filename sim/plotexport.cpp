#include "sim/plotexport.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "plot/datastore.h"
#include "plot/plot2dwidget.h"
#include "plot/plotview.h"

namespace tessaly {

namespace {

// A hidden plot widget showing a run as the window would, sized and ranged
// as asked.
class OffscreenPlot {
  public:
    OffscreenPlot(const SimulationRun& run, const QStringList& labels, const PlotSettings& settings) {
        const bool hz = settings.units == AxisUnits::Hz;
        store_.units = hz ? 1 : 0;
        store_.np = run.acquisition.np;
        store_.swHz = run.acquisition.swHz;
        store_.frequency = run.acquisition.frequency;
        store_.parameters = run.parameters;
        store_.labels = labels;
        store_.xvector = abscissa(run.acquisition, settings.units);
        store_.yvector = run.yvector;
        plot_.xUnits = hz ? QStringLiteral("Hz") : QStringLiteral("ppm");
        plot_.resize(settings.size);  // before setData, which fits the view to the size
        plot_.setData(&store_);
        if (settings.hasRange)
            showRange(std::min(settings.from, settings.to), std::max(settings.from, settings.to));
    }

    void paint(QPainter& painter) {
        painter.setClipRect(plot_.rect());
        plot_.draw(&painter);
    }

    int dpi() const { return plot_.logicalDpiX(); }

  private:
    // The intensity axis is fitted to the points in view by the window's rule.
    void showRange(double xMin, double xMax) {
        double yMin = 0.0, yMax = 0.0;
        bool any = false;
        for (unsigned k = 0; k < store_.xvector.size(); ++k) {
            if (store_.xvector[k] < xMin || store_.xvector[k] > xMax) continue;
            const double y = store_.yvector[k];
            yMin = any ? std::min(yMin, y) : y;
            yMax = any ? std::max(yMax, y) : y;
            any = true;
        }
        if (!any) {
            yMin = plot_.dataYMin();
            yMax = plot_.dataYMax();
        }
        PlotView fitted;
        fitted.setSize(plot_.width(), plot_.height());
        fitted.fitTo(xMin, xMax, yMin, yMax);
        plot_.setRange(fitted.xMin(), fitted.xMax(), fitted.yMin(), fitted.yMax());
    }

    DataStore store_;
    Plot2DWidget plot_;
};

}  // namespace

QImage plot_image(const SimulationRun& run, const QStringList& labels, const PlotSettings& settings) {
    OffscreenPlot plot(run, labels, settings);
    QImage image(settings.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    plot.paint(painter);
    return image;
}

QByteArray plot_png(const SimulationRun& run, const QStringList& labels, const PlotSettings& settings) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    plot_image(run, labels, settings).save(&buffer, "PNG");
    return bytes;
}

QByteArray plot_pdf(const SimulationRun& run, const QStringList& labels, const PlotSettings& settings,
                    const QString& title) {
    OffscreenPlot plot(run, labels, settings);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // At the widget's own resolution a page pixel is a widget pixel, so
        // text and lines are laid out exactly as on screen and in the PNG.
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tessaly"));
        writer.setResolution(plot.dpi());
        const QSizeF points = QSizeF(settings.size) * 72.0 / plot.dpi();
        writer.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        plot.paint(painter);
    }
    return bytes;
}

}  // namespace tessaly
