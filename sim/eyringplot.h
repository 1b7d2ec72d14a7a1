// The Eyring plot: ln(k/T) against 1/T, the measured points and the fitted
// line across them, with labelled axes. Drawn with QPainter on a QImage, so
// it needs a QGuiApplication for its fonts.
#ifndef TESSALY_SIM_EYRINGPLOT_H
#define TESSALY_SIM_EYRINGPLOT_H

#include <QByteArray>
#include <QSize>
#include <vector>

#include "exchange/eyring.h"

namespace tessaly {

// The picture as PNG bytes, `size` pixels. `points` is not empty (as after
// eyring_fit).
QByteArray eyring_png(const std::vector<RatePoint>& points, const EyringFit& fit, QSize size);

}  // namespace tessaly

#endif
