// The annotation of a two-spin system: the shift difference in Hz over the
// coupling, which tells how far the pair is from first order.
#ifndef TESSALY_PLOT_RATIOTEXT_H
#define TESSALY_PLOT_RATIOTEXT_H

#include <QString>

#include "quorvex/base/matrix.h"

// "Δ/J=v" for exactly two spins with a non-zero coupling parameters(1, 1),
// shifts in ppm at frequency MHz, v with three significant digits; an empty
// text otherwise. A quotient below 0.00001 (a negative coupling included)
// shows as 0.
QString ratioText(const quorvex::Matrix<double>& parameters, double frequency);

#endif
