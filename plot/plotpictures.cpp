#include "plot/plotpictures.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSvgGenerator>
#include <algorithm>

#include "plot/curvesummary.h"
#include "plot/datastore.h"
#include "plot/plotview.h"

namespace {

// The shorter side of a picture drawn at the screen's sizes.
constexpr double kReferenceSide = 600.0;
// Dots per inch of the PDF's coordinates: fine enough that the curve,
// reduced to them, shows no steps at any zoom a reader uses.
constexpr int kPdfResolution = 1200;
constexpr double kPdfMarginMm = 10.0;

// Pixels per inch of the screen the window would be on.
int screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

// The application's font at its size on screen, in pixels: a font given in
// points would grow with a device's resolution on top of the painter's scale.
QFont screenFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(QFontInfo(font).pixelSize());
    return font;
}

// Paints the view's range onto `area` (device units from the painter's
// origin), laid out for a plot `scale` times smaller and drawn scaled up.
void paint(QPainter& painter, const DataStore& store, const PlotDecorations& decorations,
           const PlotView& view, const QSizeF& area, double scale) {
    PlotView laidOut = view;
    laidOut.setSize(std::max(1, qRound(area.width() / scale)), std::max(1, qRound(area.height() / scale)));
    painter.scale(area.width() / laidOut.width(), area.height() / laidOut.height());
    painter.setClipRect(QRect(0, 0, laidOut.width(), laidOut.height()));
    const QFont font = screenFont();
    painter.setFont(font);
    CurveSummary summary;
    drawPlot(&painter, laidOut, store, decorations, QFontMetrics(font), &summary);
}

void paint(QPainter& painter, const DataStore& store, const PlotDecorations& decorations,
           const PlotView& view) {
    const QSize size(view.width(), view.height());
    paint(painter, store, decorations, view, size, pictureScale(size));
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

double pictureScale(const QSize& size) {
    return std::max(1.0, std::min(size.width(), size.height()) / kReferenceSide);
}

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

QPageLayout plotPdfPage() {
    const bool usUnits = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(usUnits ? QPageSize::Letter : QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                       QPageLayout::Millimeter);
}

QByteArray plotPdf(const DataStore& store, const PlotDecorations& decorations, const PlotView& view,
                   const QString& title) {
    return written([&](QIODevice* device) {
        QPdfWriter writer(device);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tessaly"));
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(plotPdfPage());
        QPainter painter(&writer);
        const QRect area = writer.pageLayout().paintRectPixels(kPdfResolution);
        paint(painter, store, decorations, view, area.size(), double(kPdfResolution) / screenDpi());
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

QByteArray exportBytes(tessaly::ExportFormat format, const DataStore& store,
                       const PlotDecorations& decorations, const PlotView& view, const QString& title) {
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
