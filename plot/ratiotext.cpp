/*
 * Labels a pair with its shift separation over the coupling: 1.0 and 1.5 ppm at 400 MHz with 10 Hz
 * give 20.
 */
#include "plot/ratiotext.h"

#include <cmath>

QString ratioText(const quorvex::Matrix<double>& parameters, double frequency) {
    if (!parameters.defined() || parameters.rows() != 2 || parameters.cols() < 2) return QString();
    const double j = parameters(1, 1);
    if (j == 0.0) return QString();
    double v = std::fabs(parameters(0, 0) - parameters(1, 0)) * frequency / j;
    if (v < 0.00001) v = 0.0;
    return QStringLiteral("%1/J=%2").arg(QChar(0x0394)).arg(v, 0, 'g', 3);
}
