#include "simulation/lineshape.h"

#include <cmath>

namespace tessaly {

double lorentzian_height(double offset_points, double resolution, double lineWidth) {
    const double x = 2.0 * offset_points * resolution / lineWidth;
    return 1.0 / (1.0 + x * x);
}

void fill_lorentzian(quorvex::List<double>& lineshape, double lineWidth, double resolution) {
    for (unsigned i = 0; i < lineshape.size(); ++i)
        lineshape[i] = lorentzian_height(i, resolution, lineWidth);
}

double gaussian_height(double offset_points, double resolution, double lineWidth) {
    const double x = offset_points * resolution / lineWidth;
    return std::exp2(-4.0 * x * x);
}

namespace {

// `widths` line widths to each side, in samples. The count is kept whole (no
// 32-bit wrap), since only the samples inside the spectrum are ever computed.
std::int64_t samples_within(double widths, const Acquisition& acq) {
    const double n = std::trunc(widths * acq.lineWidth / acq.resolution());
    if (!(n >= 1.0)) return 1;
    return n < 4e18 ? static_cast<std::int64_t>(n) : static_cast<std::int64_t>(4e18);
}

}  // namespace

std::int64_t line_length(const Acquisition& acq) {
    return samples_within(10.0, acq);
}

std::int64_t gaussian_length(const Acquisition& acq) {
    return samples_within(kGaussianReach, acq);
}

}  // namespace tessaly
