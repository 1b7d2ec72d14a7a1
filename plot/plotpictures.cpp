#include "plot/plotpictures.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSvgGenerator>

#include "plot/curvesummary.h"
#include "plot/datastore.h"
#include "plot/plotview.h"

namespace {

// Pixels per inch of the screen the window would be on.
int screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

void paint(QPainter& painter, const DataStore& store, const PlotDecorations& decorations,
           const PlotView& view) {
    painter.setClipRect(QRect(0, 0, view.width(), view.height()));
    CurveSummary summary;
    drawPlot(&painter, view, store, decorations, QFontMetrics(QGuiApplication::font()), &summary);
}

// The bytes `write` puts on a device; the writer and painter it makes are
// finished (and the file complete) when it returns.
template <class Write>
QByteArray written(Write write) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(&buffer);
    return bytes;
}

}  // namespace

QImage plotImage(const DataStore& store, const PlotDecorations& decorations, const PlotView& view) {
    QImage image(view.width(), view.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, store, decorations, view);
    return image;
}

QByteArray plotPng(const DataStore& store, const PlotDecorations& decorations, const PlotView& view) {
    return written([&](QIODevice* device) { plotImage(store, decorations, view).save(device, "PNG"); });
}

QByteArray plotPdf(const DataStore& store, const PlotDecorations& decorations, const PlotView& view,
                   const QString& title) {
    return written([&](QIODevice* device) {
        const int dpi = screenDpi();
        QPdfWriter writer(device);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tessaly"));
        writer.setResolution(dpi);
        const QSizeF points = QSizeF(view.width(), view.height()) * 72.0 / dpi;
        writer.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        paint(painter, store, decorations, view);
    });
}

QByteArray plotSvg(const DataStore& store, const PlotDecorations& decorations, const PlotView& view,
                   const QString& title) {
    return written([&](QIODevice* device) {
        QSvgGenerator generator;
        generator.setOutputDevice(device);
        generator.setSize(QSize(view.width(), view.height()));
        generator.setViewBox(QRect(0, 0, view.width(), view.height()));
        generator.setResolution(screenDpi());
        generator.setTitle(title);
        generator.setDescription(QStringLiteral("Tessaly"));
        QPainter painter(&generator);
        painter.fillRect(QRect(0, 0, view.width(), view.height()), Qt::white);
        paint(painter, store, decorations, view);
    });
}

QByteArray exportBytes(tessaly::ExportFormat format, const DataStore& store, const PlotDecorations& decorations,
                       const PlotView& view, const QString& title) {
    using tessaly::ExportFormat;
    switch (format) {
        case ExportFormat::Png:
            return plotPng(store, decorations, view);
        case ExportFormat::Svg:
            return plotSvg(store, decorations, view, title);
        case ExportFormat::Pdf:
            return plotPdf(store, decorations, view, title);
        default: {
            tessaly::Acquisition acq;
            acq.np = store.np;
            acq.frequency = store.frequency;
            acq.swHz = store.swHz;
            return QByteArray::fromStdString(
                tessaly::spectrum_export_text(format, acq, store.yvector, title.toStdString()));
        }
    }
}
