#include "simulation/linestamper.h"

#include "simulation/lineshape.h"
#include "simulation/widelines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaly {

namespace {
constexpr double kEps = std::numeric_limits<double>::epsilon();
}

LineStamper::LineStamper(quorvex::Histogram<double>& histogram, quorvex::List<double>& bins,
                         const quorvex::List<double>& lineshape, std::int64_t length, double resolution,
                         double lineWidth)
    : histogram_(histogram),
      bins_(bins.vector()),
      bin_count_(bins.size()),
      lineshape_(lineshape),
      stored_(lineshape.size()),
      length_(length),
      resolution_(resolution),
      line_width_(lineWidth),
      // The histogram's own numbers, so that the bins agree exactly.
      lower_(histogram.lower()),
      bins_per_unit_(histogram.bins_per_unit()) {}

double LineStamper::sample(std::int64_t i) const {
    if (i < stored_) return lineshape_[static_cast<unsigned>(i)];
    return lorentzian_height(static_cast<double>(i), resolution_, line_width_);
}

void LineStamper::stamp(double amplitude, double frequency) {
    if (frequency >= lowest()) histogram_.add(amplitude * sample(0), frequency);
    stamp_side(amplitude, frequency, +1);
    stamp_side(amplitude, frequency, -1);
}

// Direct stamping costs a strip of up to np points per line; the series cost
// kTerms complex terms per line and segment, plus kTerms per point.
bool LineStamper::wide_lines_pay(std::size_t lines, double c) const {
    if (!(c > 0.0) || 0.125 / c < 32.0) return false;
    const double half = std::floor(0.125 / c), n = static_cast<double>(bin_count_);
    const double segments = std::ceil(n / (2.0 * half + 1.0));
    const double count = static_cast<double>(lines);
    const double direct = count * std::min(2.0 * static_cast<double>(length_) - 1.0, n);
    const double series = WideLineSum::kTerms * (4.0 * count * segments + 2.0 * n);
    return 2.0 * series < direct;
}

void LineStamper::stamp_all(const std::vector<StampedLine>& lines) {
    const double c = 2.0 * resolution_ / line_width_;
    if (!wide_lines_pay(lines.size(), c)) {
        for (const StampedLine& line : lines) stamp(line.amplitude, line.frequency);
        return;
    }
    WideLineSum sum(bin_count_, c);
    const std::int64_t reach = length_ - 1;  // farthest sample from the centre
    for (const StampedLine& line : lines) {
        const double a = line.amplitude, scaled_centre = (line.frequency - lower_) * bins_per_unit_;
        if (!bins_are_certain(scaled_centre, line.frequency, reach)) {
            stamp(a, line.frequency);
            continue;
        }
        // Sample at offset d lands in bin centre + d; bins below 0 are dropped.
        const auto centre = static_cast<std::int64_t>(std::floor(scaled_centre));
        for (std::int64_t s = 0; s < sum.segments(); ++s) {
            const std::int64_t begin = sum.segment_begin(s), end = sum.segment_end(s);
            const std::int64_t lo = std::max(begin, centre - reach), hi = std::min(end - 1, centre + reach);
            if (lo > hi) continue;
            if (lo == begin && hi == end - 1) {
                sum.add(s, a, centre);
                continue;
            }
            for (std::int64_t k = lo; k <= hi; ++k)
                bins_[k] += a * sample(k < centre ? centre - k : k - centre);
        }
    }
    sum.add_to(bins_);
}

// Smallest index worth computing for a side whose samples enter the
// spectrum beyond x (in resolution steps), with slack for rounding.
std::int64_t LineStamper::first_index(double x) const {
    if (!(x < 9e18)) return length_;
    return x > 3.0 ? static_cast<std::int64_t>(std::ceil(x)) - 2 : 1;
}

std::int64_t LineStamper::last_index(double x) const {
    if (!(x >= 0.0)) return 0;
    const double last = std::floor(x) + 2.0;
    return last >= static_cast<double>(length_ - 1) ? length_ - 1 : static_cast<std::int64_t>(last);
}

void LineStamper::stamp_side(double amplitude, double frequency, int direction) {
    // Bin 0 starts ½ a width below its centre; the last bin ends ½ a width past its centre.
    const double low = lowest();
    const double high = (static_cast<double>(bin_count_) - 0.5) * resolution_;
    const double from_x = direction > 0 ? (low - frequency) / resolution_ : (frequency - high) / resolution_;
    const double to_x = direction > 0 ? (high - frequency) / resolution_ : (frequency - low) / resolution_;
    const std::int64_t from = first_index(from_x), to = last_index(to_x);
    if (from > to) return;

    const double scaled_centre = (frequency - lower_) * bins_per_unit_;
    if (bins_are_certain(scaled_centre, frequency, to)) {
        add_strip(amplitude, static_cast<std::int64_t>(std::floor(scaled_centre)), direction, from, to);
        return;
    }
    for (std::int64_t i = from; i <= to; ++i) {
        const double position = frequency + static_cast<double>(direction * i) * resolution_;
        if (position >= low) histogram_.add(amplitude * sample(i), position);
    }
}

// The histogram puts sample i at trunc(((f ± i·res) − lower)·bins_per_unit),
// which equals floor(centre) ± i unless the centre's fractional part lies
// within the rounding error of the whole expression from a bin edge.
bool LineStamper::bins_are_certain(double scaled_centre, double frequency, std::int64_t last) const {
    if (!(std::fabs(scaled_centre) < 1e15)) return false;
    const double reach = static_cast<double>(last);
    const double error =
        8.0 * kEps *
            ((std::fabs(frequency) + reach * resolution_ + std::fabs(lower_)) * bins_per_unit_ + reach +
             std::fabs(scaled_centre)) +
        1e-12;
    const double fraction = scaled_centre - std::floor(scaled_centre);
    return fraction > error && fraction < 1.0 - error;
}

void LineStamper::add_strip(double amplitude, std::int64_t centre_bin, int direction, std::int64_t from,
                            std::int64_t to) {
    // Bin of sample i is centre_bin + direction·i; bins below 0 are dropped.
    std::int64_t first = direction > 0 ? -centre_bin : centre_bin - bin_count_ + 1;
    std::int64_t last = direction > 0 ? bin_count_ - 1 - centre_bin : centre_bin;
    first = std::max(first, from);
    last = std::min(last, to);
    if (first > last) return;
    const std::int64_t stored_last = std::min(last, stored_ - 1);
    const double* shape = lineshape_.vector();
    // Pointers start at the strip's first bin, which lies inside the spectrum.
    double* dest = bins_ + (centre_bin + direction * first);
    if (direction > 0) {
        for (std::int64_t i = first; i <= stored_last; ++i) dest[i - first] += amplitude * shape[i];
    } else {
        for (std::int64_t i = first; i <= stored_last; ++i) dest[first - i] += amplitude * shape[i];
    }
    for (std::int64_t i = std::max(first, stored_); i <= last; ++i)
        dest[direction * (i - first)] +=
            amplitude * lorentzian_height(static_cast<double>(i), resolution_, line_width_);
}

}  // namespace tessaly
