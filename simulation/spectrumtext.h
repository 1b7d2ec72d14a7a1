// A spectrum as text files, the same from the window and tessaly-sim: CSV
// and JCAMP-DX, built in memory. Nothing here touches a file.
#ifndef TESSALY_SIMULATION_SPECTRUMTEXT_H
#define TESSALY_SIMULATION_SPECTRUMTEXT_H

#include <string>

#include "quorvex/base/list.h"
#include "simulation/acquisition.h"

namespace tessaly {

// A header line ("ppm,intensity" or "hz,intensity"), then one "x,y" line per
// point, both in the shortest form that reads back to the same double.
std::string csv_text(const quorvex::List<double>& x, const quorvex::List<double>& y, AxisUnits units);

// JCAMP-DX 5.01, one NMR spectrum, ##XYDATA=(X++(Y..Y)) with X in Hz
// (FIRSTX the window's start, DELTAX swHz/np, as the abscissa) and Y as
// integers scaled by YFACTOR so that the largest magnitude is about 1e9: the
// values read back to about 1e-9 of the largest. Lines stay within 80
// characters; the title is put on one line.
std::string jcamp_text(const std::string& title, const Acquisition& acq, const quorvex::List<double>& y);

}  // namespace tessaly

#endif
