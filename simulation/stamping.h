// Stamping a list of lines into the points of a spectrum.
#ifndef TESSALY_SIMULATION_STAMPING_H
#define TESSALY_SIMULATION_STAMPING_H

#include <vector>

#include "quorvex/base/list.h"
#include "simulation/acquisition.h"
#include "simulation/linestamper.h"

namespace tessaly {

// yvector := acq.np zeros, then every line added as a truncated Lorentzian of
// acq.lineWidth (LineStamper), its samples binned to the nearest point of the
// window [fromHz, fromHz + swHz). With a Gaussian share η > 0 each line is a
// pseudo-Voigt, (1 − η)·Lorentzian + η·Gaussian of the same full width at half
// height, so its peak is still its amplitude; the Gaussian is cut at
// kGaussianReach widths (lineshape.h) and binned as the Lorentzian is. At η = 0
// the spectrum is the Lorentzians' alone, bit for bit. Samples below the first point's own half
// width (fromHz − ½·resolution) or from the last point's upper half width on
// are dropped, so a line at the window's edge keeps its true height there.
// Throws InvalidParameter "BaseHistogram" for np < 1 or swHz <= 0.
void stamp_spectrum(quorvex::List<double>& yvector, const std::vector<StampedLine>& lines,
                    const Acquisition& acq);

// The shape of a line: full width at half height (Hz) and Gaussian share η.
struct LineShape {
    double lineWidth = 1.0;
    double gaussianShare = 0.0;
    bool operator==(const LineShape& o) const {
        return lineWidth == o.lineWidth && gaussianShare == o.gaussianShare;
    }
};

// Lines that share one shape.
struct ShapedLines {
    LineShape shape;
    std::vector<StampedLine> lines;
};

// The same for lines of several shapes: each batch stamped as above with its
// own width and share instead of acq's, the batches added in order. One
// batch of acq's own shape gives stamp_spectrum's spectrum bit for bit.
void stamp_shaped_spectrum(quorvex::List<double>& yvector, const std::vector<ShapedLines>& batches,
                           const Acquisition& acq);

}  // namespace tessaly

#endif
