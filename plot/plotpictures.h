// The plot as picture files, the same from the window's Export and from
// tessaly-sim: a PNG image, an SVG drawing and a one-page PDF, each painted by
// drawPlot for a view of the picture's size. Needs a QGuiApplication (fonts).
#ifndef TESSALY_PLOT_PLOTPICTURES_H
#define TESSALY_PLOT_PLOTPICTURES_H

#include <QByteArray>
#include <QImage>
#include <QString>

#include "plot/plotpainter.h"
#include "session/exportformat.h"

class DataStore;
class PlotView;

// A white image of the view's size with the plot on it.
QImage plotImage(const DataStore& store, const PlotDecorations& decorations, const PlotView& view);

QByteArray plotPng(const DataStore& store, const PlotDecorations& decorations, const PlotView& view);

// Vector drawings at the screen's resolution, so that a picture pixel is a
// screen pixel and text is laid out as on screen and in the PNG.
QByteArray plotPdf(const DataStore& store, const PlotDecorations& decorations, const PlotView& view,
                   const QString& title);
QByteArray plotSvg(const DataStore& store, const PlotDecorations& decorations, const PlotView& view,
                   const QString& title);

// The file contents of an export in `format`: the store's spectrum as text
// (its abscissa from 0 Hz, `title` in a JCAMP-DX header), or the picture of
// `view`. Empty when a picture could not be drawn (memory).
QByteArray exportBytes(tessaly::ExportFormat format, const DataStore& store, const PlotDecorations& decorations,
                       const PlotView& view, const QString& title);

#endif
