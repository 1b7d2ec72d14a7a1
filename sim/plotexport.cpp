#include "sim/plotexport.h"

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>

#include "plot/curvesummary.h"
#include "plot/datastore.h"
#include "plot/plotpainter.h"
#include "plot/plotview.h"
#include "plot/ratiotext.h"

namespace tessaly {

namespace {

// A run as the window would show it, sized and ranged as asked.
class RunPicture {
  public:
    RunPicture(const SimulationRun& run, const PlotSettings& settings) : metrics_(QApplication::font()) {
        const bool hz = settings.units == AxisUnits::Hz;
        store_.units = hz ? 1 : 0;
        store_.np = run.acquisition.np;
        store_.swHz = run.acquisition.swHz;
        store_.frequency = run.acquisition.frequency;
        store_.parameters = run.parameters;
        store_.xvector = abscissa(run.acquisition, settings.units);
        store_.yvector = run.yvector;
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
    }

    void paint(QPainter& painter) {
        painter.setClipRect(QRect(0, 0, view_.width(), view_.height()));
        drawPlot(&painter, view_, store_, decorations_, metrics_, &summary_);
    }

  private:
    DataStore store_;
    PlotDecorations decorations_;
    PlotView view_;
    QFontMetrics metrics_;
    CurveSummary summary_;
};

// Pixels per inch of the screen the window would be on.
int screen_dpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

}  // namespace

QImage plot_image(const SimulationRun& run, const PlotSettings& settings) {
    RunPicture picture(run, settings);
    QImage image(settings.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    picture.paint(painter);
    return image;
}

QByteArray plot_png(const SimulationRun& run, const PlotSettings& settings) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    plot_image(run, settings).save(&buffer, "PNG");
    return bytes;
}

QByteArray plot_pdf(const SimulationRun& run, const PlotSettings& settings, const QString& title) {
    RunPicture picture(run, settings);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // At the screen's resolution a page pixel is a screen pixel, so text
        // and lines are laid out exactly as on screen and in the PNG.
        const int dpi = screen_dpi();
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tessaly"));
        writer.setResolution(dpi);
        const QSizeF points = QSizeF(settings.size) * 72.0 / dpi;
        writer.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        picture.paint(painter);
    }
    return bytes;
}

}  // namespace tessaly
