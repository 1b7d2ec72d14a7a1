// Text outputs of a measured spectrum, built in memory: one with the
// simulation laid over it, and one as read. The spectrum's own CSV and
// JCAMP-DX come from the simulation library (spectrumtext.h).
#ifndef TESSALY_SESSION_OVERLAYTEXT_H
#define TESSALY_SESSION_OVERLAYTEXT_H

#include <string>

#include "measured/measured_spectrum.h"
#include "session/overlay.h"
#include "simulation/acquisition.h"

namespace tessaly {

// The overlay on the measured abscissa: a header ("ppm,intensity,measured,residual"
// or "hz,..."), then per measured point x, the scaled simulation, the
// measurement and the residual, x in Hz at the simulation's `frequency`.
std::string overlay_csv_text(const Overlay& overlay, AxisUnits units, double frequency);

// A measured spectrum as read: "ppm,intensity" or "hz,intensity", x in Hz at
// its own observe frequency.
std::string measured_csv_text(const MeasuredSpectrum& measured, AxisUnits units);

}  // namespace tessaly

#endif
