#include "simulation/stamping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "quorvex/spectrum/histogram.h"
#include "simulation/lineshape.h"

namespace tessaly {

namespace {

// The lines at the histogram's frequencies: its bins start at 0, so the
// lines move instead of the window.
std::vector<StampedLine> in_histogram(const std::vector<StampedLine>& lines, const Acquisition& acq,
                                      double amplitudeScale) {
    std::vector<StampedLine> moved(lines);
    for (StampedLine& line : moved) {
        line.frequency -= acq.fromHz;
        line.amplitude *= amplitudeScale;
    }
    return moved;
}

// Adds every line's Gaussian of acq.lineWidth, times `share`, binned as the
// Lorentzians are: sample i of a line whose centre falls in bin c lands in
// bin c ± i, bins outside the spectrum dropped. The samples are tabulated
// once up to the spectrum's length; a line centred outside the spectrum
// computes its farther ones.
void add_gaussians(quorvex::List<double>& yvector, const quorvex::Histogram<double>& histogram,
                   const std::vector<StampedLine>& lines, const Acquisition& acq, double share) {
    const std::int64_t np = acq.np, reach = gaussian_length(acq) - 1;
    quorvex::List<double> shape(static_cast<int>(std::min<std::int64_t>(reach, np) + 1), 0.0);
    for (unsigned i = 0; i < shape.size(); ++i)
        shape[i] = gaussian_height(i, acq.resolution(), acq.lineWidth);
    const auto sample = [&](std::int64_t i) {
        return i < static_cast<std::int64_t>(shape.size())
                   ? shape[static_cast<unsigned>(i)]
                   : gaussian_height(static_cast<double>(i), acq.resolution(), acq.lineWidth);
    };
    double* bins = yvector.vector();
    for (const StampedLine& line : lines) {
        const double centre =
            std::floor((line.frequency - acq.fromHz - histogram.lower()) * histogram.bins_per_unit());
        const double lo = std::max(0.0, centre - static_cast<double>(reach));
        const double hi = std::min(static_cast<double>(np - 1), centre + static_cast<double>(reach));
        if (!(lo <= hi)) continue;
        const double a = share * line.amplitude;
        const auto c = static_cast<std::int64_t>(centre);
        for (auto k = static_cast<std::int64_t>(lo); k <= static_cast<std::int64_t>(hi); ++k)
            bins[k] += a * sample(k < c ? c - k : k - c);
    }
}

}  // namespace

void stamp_spectrum(quorvex::List<double>& yvector, const std::vector<StampedLine>& lines,
                    const Acquisition& acq) {
    yvector.create(acq.np, 0.0);
    quorvex::Histogram<double> histogram(yvector, acq.swHz);
    const std::int64_t length = line_length(acq);
    // The stored shape never outgrows the spectrum; farther samples are computed as needed.
    quorvex::List<double> lineshape(static_cast<int>(std::min<std::int64_t>(length, acq.np + 2)), 0.0);
    fill_lorentzian(lineshape, acq.lineWidth, acq.resolution());
    LineStamper stamper(histogram, yvector, lineshape, length, acq.resolution(), acq.lineWidth);
    const double eta = acq.gaussianShare;
    // Pure Lorentzians (η = 0) take exactly the path they always took.
    if (!(eta > 0.0)) {
        if (acq.fromHz == 0.0)
            stamper.stamp_all(lines);
        else
            stamper.stamp_all(in_histogram(lines, acq, 1.0));
        return;
    }
    if (eta < 1.0) stamper.stamp_all(in_histogram(lines, acq, 1.0 - eta));
    add_gaussians(yvector, histogram, lines, acq, eta);
}

void stamp_shaped_spectrum(quorvex::List<double>& yvector, const std::vector<ShapedLines>& batches,
                           const Acquisition& acq) {
    Acquisition shaped = acq;
    quorvex::List<double> batch;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        shaped.lineWidth = batches[b].shape.lineWidth;
        shaped.gaussianShare = batches[b].shape.gaussianShare;
        stamp_spectrum(b == 0 ? yvector : batch, batches[b].lines, shaped);
        if (b == 0) continue;
        double* sum = yvector.vector();
        const double* add = batch.vector();
        for (int k = 0; k < acq.np; ++k) sum[k] += add[k];
    }
    if (batches.empty()) yvector.create(acq.np, 0.0);
}

}  // namespace tessaly
