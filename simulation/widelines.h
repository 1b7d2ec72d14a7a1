// WideLineSum: the sum of many Lorentzians that are each far wider than a
// stretch of the spectrum, without visiting every (line, point) pair.
//
// A Lorentzian sample at integer offset d is L(d) = 1 / (1 + c²d²) =
// Re[(−i/c) / (k − z)] with its pole z = k0 + i/c. Over a segment of points
// within h of its centre m, with h·c ≤ 1/8, the poles of all lines are far
// away, so Σ a / (k − z) is a power series in (k − m)/h whose terms shrink by
// at least 8 each: 18 terms give about 1e-16 of the sum. Each line then costs
// 18 terms per segment instead of one addition per point.
#ifndef TESSALY_SIMULATION_WIDELINES_H
#define TESSALY_SIMULATION_WIDELINES_H

#include <complex>
#include <cstdint>
#include <vector>

namespace tessaly {

class WideLineSum {
  public:
    static constexpr int kTerms = 18;

    // Points [0, count); c = 2·resolution / lineWidth, the scale of the offsets.
    WideLineSum(std::int64_t count, double c);

    // Half length of the segments: the largest h with h·c ≤ 1/8 (at least 1).
    std::int64_t half_length() const { return half_; }
    std::int64_t segments() const { return static_cast<std::int64_t>(centres_.size()); }
    std::int64_t segment_begin(std::int64_t s) const { return s * (2 * half_ + 1); }
    std::int64_t segment_end(std::int64_t s) const;

    // Adds amplitude · L(k − centre) for every point k of segment s.
    void add(std::int64_t s, double amplitude, std::int64_t centre);
    // out[k] += the sums, for every point.
    void add_to(double* out) const;

  private:
    std::int64_t count_;
    double c_;
    std::int64_t half_;
    std::vector<double> centres_;
    std::vector<std::complex<double>> coefficients_;  // kTerms per segment
};

}  // namespace tessaly

#endif
