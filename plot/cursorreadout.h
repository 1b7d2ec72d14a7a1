// The values under the plot's pointer, as the status bar shows them: the
// position in ppm and Hz, the simulated intensity there and that of a
// measured trace as it is drawn. Both curves are interpolated linearly
// between their points, which is how the plot draws them.
#ifndef TESSALY_PLOT_CURSORREADOUT_H
#define TESSALY_PLOT_CURSORREADOUT_H

#include <QString>
#include <optional>
#include <vector>

#include "plot/plotpainter.h"

class DataStore;
class PlotView;

struct CursorReadout {
    double ppm = 0.0;
    double hz = 0.0;
    std::optional<double> simulated;  // none beyond the ends of the spectrum
    std::optional<double> measured;   // none without a trace, or beyond its ends
};

// The readout at abscissa x in the store's present units; the measured value
// is that of the first trace, scaled as drawPlot draws it in view.
CursorReadout readoutAt(double x, const DataStore& store, const std::vector<PlotTrace>& traces,
                        const PlotView& view);

// One line for the status bar, e.g. "δ 3.2500 ppm   ν 1300.00 Hz   I 0.5012   measured 0.4873".
QString readoutText(const CursorReadout& r);

#endif
