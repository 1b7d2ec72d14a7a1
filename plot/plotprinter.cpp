#include "plot/plotprinter.h"

#include <QPainter>
#include <QPrinter>

#include "plot/plot2dwidget.h"

// Resizing a hidden widget defers its resize event until it is shown, so the
// per-pixel factors are recomputed here rather than left to resizeEvent.
static void resizeKeepingRange(Plot2DWidget& plot, const QSize& size) {
    plot.resize(size);
    plot.setRange(plot.viewXMin(), plot.viewXMax(), plot.viewYMin(), plot.viewYMax());
}

bool printPlot(Plot2DWidget& plot, QPrinter& printer) {
    const QSize screenSize = plot.size();
    resizeKeepingRange(plot, printer.pageRect(QPrinter::DevicePixel).size().toSize());
    QPainter painter;
    const bool started = painter.begin(&printer);
    if (started) {
        painter.setClipRect(QRect(0, 0, plot.width(), plot.height()), Qt::ReplaceClip);
        plot.draw(&painter);
        painter.setClipping(false);
        painter.end();
    }
    resizeKeepingRange(plot, screenSize);
    return started;
}
