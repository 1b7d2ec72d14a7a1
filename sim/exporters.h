// Text outputs of tessaly-sim, built in memory: the spectrum as CSV and as
// JCAMP-DX. Nothing here touches a file.
#ifndef TESSALY_SIM_EXPORTERS_H
#define TESSALY_SIM_EXPORTERS_H

#include <QByteArray>
#include <QString>
#include <vector>

#include "quorvex/base/list.h"
#include "sim/overlay.h"
#include "sim/simulationrun.h"
#include "simulation/simulation.h"
#include "simulation/transitions.h"

namespace tessaly {

// A header line ("ppm,intensity" or "hz,intensity"), then one "x,y" line per
// point, both in the shortest form that reads back to the same double.
QByteArray csv_text(const quorvex::List<double>& x, const quorvex::List<double>& y, AxisUnits units);

// The overlay on the measured abscissa: a header ("ppm,intensity,measured,residual"
// or "hz,..."), then per measured point x, the scaled simulation, the
// measurement and the residual, x in Hz at the simulation's `frequency`.
QByteArray overlay_csv_text(const Overlay& overlay, AxisUnits units, double frequency);

// A measured spectrum as read: "ppm,intensity" or "hz,intensity", x in Hz at
// its own observe frequency.
QByteArray measured_csv_text(const MeasuredSpectrum& measured, AxisUnits units);

// JCAMP-DX 5.01, one NMR spectrum, ##XYDATA=(X++(Y..Y)) with X in Hz
// (FIRSTX 0, DELTAX swHz/np, as the window's abscissa) and Y as integers
// scaled by YFACTOR so that the largest magnitude is about 1e9: the values
// read back to about 1e-9 of the largest. Lines stay within 80 characters.
QByteArray jcamp_text(const QString& title, const Acquisition& acq, const quorvex::List<double>& y);

}  // namespace tessaly

#endif
