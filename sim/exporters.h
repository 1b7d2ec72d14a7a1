// Text outputs only tessaly-sim writes, built in memory: a measured spectrum
// with the simulation laid over it, and one as read. The spectrum's own CSV
// and JCAMP-DX come from the simulation library (spectrumtext.h).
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

// The overlay on the measured abscissa: a header ("ppm,intensity,measured,residual"
// or "hz,..."), then per measured point x, the scaled simulation, the
// measurement and the residual, x in Hz at the simulation's `frequency`.
QByteArray overlay_csv_text(const Overlay& overlay, AxisUnits units, double frequency);

// A measured spectrum as read: "ppm,intensity" or "hz,intensity", x in Hz at
// its own observe frequency.
QByteArray measured_csv_text(const MeasuredSpectrum& measured, AxisUnits units);

}  // namespace tessaly

#endif
