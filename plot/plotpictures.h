// The plot as picture files, the same from the window's Export and from
// tessaly-sim: a PNG image, an SVG drawing and a one-page PDF, each painted by
// drawPlot with the view's range. Needs a QGuiApplication (fonts).
//
// A picture is laid out as the screen would lay out a plot of its size
// divided by pictureScale, then drawn that much larger: text, ticks and line
// widths keep their share of a large picture instead of their pixel size,
// while the curve is still reduced to the picture's own pixels.
#ifndef TESSALY_PLOT_PLOTPICTURES_H
#define TESSALY_PLOT_PLOTPICTURES_H

#include <QByteArray>
#include <QImage>
#include <QPageLayout>
#include <QSize>
#include <QString>

#include "plot/plotpainter.h"
#include "session/exportformat.h"

class DataStore;
class PlotView;

// How many times larger than on screen a picture of `size` pixels draws its
// text and lines: its shorter side over 600 pixels (the shorter side of
// tessaly-sim's default 1200 x 600 picture), never below 1, so a picture no
// larger than a plot on screen keeps the screen's sizes.
double pictureScale(const QSize& size);

// A white image of the view's size with the plot on it.
QImage plotImage(const DataStore& store, const PlotDecorations& decorations, const PlotView& view);

QByteArray plotPng(const DataStore& store, const PlotDecorations& decorations, const PlotView& view);

// The page of a PDF: A4 in landscape, or US Letter where the locale measures
// in US units (QLocale().measurementSystem(), as the default paper goes),
// with margins of 10 mm all round.
QPageLayout plotPdfPage();

// A vector drawing of the view's range on one plotPdfPage, the plot filling
// it inside the margins, text at the screen's size in pixels (1/96 inch at
// 96 dpi), whatever the view's size.
QByteArray plotPdf(const DataStore& store, const PlotDecorations& decorations, const PlotView& view,
                   const QString& title);
// A vector drawing of the view's size.
QByteArray plotSvg(const DataStore& store, const PlotDecorations& decorations, const PlotView& view,
                   const QString& title);

// The file contents of an export in `format`: the store's spectrum as text
// (its abscissa from 0 Hz, `title` in a JCAMP-DX header), or the picture of
// `view`. Empty when a picture could not be drawn (memory).
QByteArray exportBytes(tessaly::ExportFormat format, const DataStore& store,
                       const PlotDecorations& decorations, const PlotView& view, const QString& title);

#endif
