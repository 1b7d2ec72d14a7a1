// LineStamper: adds truncated Lorentzian lines into the bins of a spectrum.
//
// Sample i of a line of amplitude a at frequency f is a·L(i) at f ± i·resolution,
// for i below the line's length, binned by the histogram's own rule, except
// that samples below the first bin's own half width (−½·resolution) are
// dropped rather than folded into bin 0 as the histogram would: a line at the
// window's lower edge keeps its true height. The result is that of adding
// every other sample through Histogram::add, but samples that would be lost
// outside the spectrum are never computed, and a run of samples whose bins
// are certain (far from a bin edge) is added as one strip.
#ifndef TESSALY_SIMULATION_LINESTAMPER_H
#define TESSALY_SIMULATION_LINESTAMPER_H

#include <cstdint>
#include <vector>

#include "quorvex/base/list.h"
#include "quorvex/spectrum/histogram.h"

namespace tessaly {

// One line as it is stamped: amplitude already divided by 2^N, frequency in Hz.
struct StampedLine {
    double amplitude;
    double frequency;
};

class LineStamper {
  public:
    // `lineshape` holds the first samples L(0), L(1), ...; samples past its end
    // up to `length` − 1 are computed with lorentzian_height. `bins` is the
    // list under `histogram`. All three must outlive the stamper.
    LineStamper(quorvex::Histogram<double>& histogram, quorvex::List<double>& bins,
                const quorvex::List<double>& lineshape, std::int64_t length, double resolution,
                double lineWidth);

    void stamp(double amplitude, double frequency);
    // Stamps every line. Lines far wider than the spectrum, many of them, are
    // summed as power series over segments of it (WideLineSum) wherever
    // their truncated shape covers a whole segment; the result is that of
    // stamping them one by one, to about 1e-15 of the largest value.
    void stamp_all(const std::vector<StampedLine>& lines);

  private:
    bool wide_lines_pay(std::size_t lines, double c) const;
    double sample(std::int64_t i) const;
    void stamp_side(double amplitude, double frequency, int direction);
    bool bins_are_certain(double scaled_centre, double frequency, std::int64_t last) const;
    void add_strip(double amplitude, std::int64_t centre_bin, int direction, std::int64_t from,
                   std::int64_t to);
    std::int64_t first_index(double x) const;
    std::int64_t last_index(double x) const;
    // The lowest position still stamped: the lower edge of bin 0.
    double lowest() const { return -0.5 * resolution_; }

    quorvex::Histogram<double>& histogram_;
    double* bins_;
    std::int64_t bin_count_;
    const quorvex::List<double>& lineshape_;
    std::int64_t stored_;
    std::int64_t length_;
    double resolution_;
    double line_width_;
    double lower_;          // the histogram's origin, −½ bin width
    double bins_per_unit_;  // the histogram's scale
};

}  // namespace tessaly

#endif
