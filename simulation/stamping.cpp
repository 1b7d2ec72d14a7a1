#include "simulation/stamping.h"

#include <algorithm>
#include <cstdint>

#include "quorvex/spectrum/histogram.h"
#include "simulation/lineshape.h"

namespace tessaly {

void stamp_spectrum(quorvex::List<double>& yvector, const std::vector<StampedLine>& lines,
                    const Acquisition& acq) {
    yvector.create(acq.np, 0.0);
    quorvex::Histogram<double> histogram(yvector, acq.swHz);
    const std::int64_t length = line_length(acq);
    // The stored shape never outgrows the spectrum; farther samples are computed as needed.
    quorvex::List<double> lineshape(static_cast<int>(std::min<std::int64_t>(length, acq.np + 2)), 0.0);
    fill_lorentzian(lineshape, acq.lineWidth, acq.resolution());
    LineStamper stamper(histogram, yvector, lineshape, length, acq.resolution(), acq.lineWidth);
    if (acq.fromHz == 0.0) {
        stamper.stamp_all(lines);
        return;
    }
    // The histogram's bins start at 0: move the lines instead of the window.
    std::vector<StampedLine> shifted(lines);
    for (StampedLine& line : shifted) line.frequency -= acq.fromHz;
    stamper.stamp_all(shifted);
}

}  // namespace tessaly
