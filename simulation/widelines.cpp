/*
 * Splits the points into equal segments and keeps one truncated power series for each. add folds a
 * line into the coefficients of a single segment, so a caller repeats it for each segment the line
 * should reach; add_to then evaluates the series at every point and leaves the coefficients
 * unchanged.
 */
#include "simulation/widelines.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

WideLineSum::WideLineSum(std::int64_t count, double c) : count_(count), c_(c) {
    // For c = 0.01 the half length is 12 and a segment 25 points, so 60 points need 3 segments,
    // centred on 12, 37 and 62. The last centre may lie past the end; segment_end cuts that
    // segment at 60.
    const double half = std::floor(0.125 / c);
    half_ = half >= 1.0 ? (half < 1e15 ? static_cast<std::int64_t>(half) : std::int64_t(1e15)) : 1;
    const std::int64_t length = 2 * half_ + 1;
    const std::int64_t segments = (count + length - 1) / length;
    centres_.resize(static_cast<std::size_t>(segments));
    for (std::int64_t s = 0; s < segments; ++s) centres_[s] = static_cast<double>(segment_begin(s) + half_);
    coefficients_.assign(static_cast<std::size_t>(segments) * kTerms, {0.0, 0.0});
}

std::int64_t WideLineSum::segment_end(std::int64_t s) const {
    return std::min(count_, segment_begin(s) + 2 * half_ + 1);
}

void WideLineSum::add(std::int64_t s, double amplitude, std::int64_t centre) {
    // Σ a / (k − z) = −Σ_p a / (z − m) · ((k − m) / (z − m))^p, with (k − m)/h as the variable.
    const std::complex<double> pole(static_cast<double>(centre) - centres_[s], 1.0 / c_);
    // The pole's imaginary part is 1/c, so |ratio| is at most h·c wherever the line is centred.
    const std::complex<double> ratio = static_cast<double>(half_) / pole;
    std::complex<double> term = amplitude / pole;
    std::complex<double>* d = coefficients_.data() + s * kTerms;
    for (int p = 0; p < kTerms; ++p) {
        d[p] += term;
        term *= ratio;
    }
}

void WideLineSum::add_to(double* out) const {
    const double h = static_cast<double>(half_);
    for (std::int64_t s = 0; s < segments(); ++s) {
        const std::complex<double>* d = coefficients_.data() + s * kTerms;
        for (std::int64_t k = segment_begin(s), end = segment_end(s); k < end; ++k) {
            const double u = (static_cast<double>(k) - centres_[s]) / h;
            double re = 0.0, im = 0.0;  // Horner in the real variable u
            for (int p = kTerms - 1; p >= 0; --p) {
                re = re * u + d[p].real();
                im = im * u + d[p].imag();
            }
            // L sum = Re[(−i/c) · (−Σ)] = Re[(i/c) · Σ] = −Im(Σ) / c.
            out[k] += -im / c_;
        }
    }
}

}  // namespace tessaly
