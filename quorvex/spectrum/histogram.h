// Accumulation of weighted values into equally wide bins laid over a list
// that the caller owns, sized and cleared.
//
// With n bins over a range r the bin width is w = r/n and bin k is centred on
// k·w: a position x goes to bin trunc((x + w/2)·n/r), truncated toward zero.
// So bin k >= 1 collects [(k − ½)·w, (k + ½)·w), bin 0 everything in
// (−1.5·w, ½·w) (scaled offsets in (−1, 0) truncate to 0 as well), and
// positions from (n − ½)·w up, at or below −1.5·w, or not a number, are lost:
// counted in lost_count() and summed in lost_sum().
#ifndef QUORVEX_SPECTRUM_HISTOGRAM_H
#define QUORVEX_SPECTRUM_HISTOGRAM_H

#include <cstdint>
#include <limits>

#include "quorvex/base/exceptions.h"
#include "quorvex/base/list.h"

namespace quorvex {

namespace detail {
// x truncated toward zero when the result fits 32 bits; NaN and anything
// outside give the most negative 32-bit integer (a plain cast would be
// undefined there).
inline std::int32_t truncate_to_int32(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<std::int32_t>(x);
    return std::numeric_limits<std::int32_t>::min();
}
}  // namespace detail

template <class T>
class BaseHistogram {
  public:
    // Lays one bin over each item of `bins`, bin k centred on k·range/n. The
    // list must outlive the histogram and keep at least n items; they are
    // neither cleared nor ever resized. Throws
    // InvalidParameter "BaseHistogram" for range <= 0 or an empty list; a
    // range that is not a number is not refused.
    BaseHistogram(List<T>& bins, double range) : bins_(bins), range_(range), lost_count_(0), lost_sum_() {
        const unsigned n = bins.size();
        if (range <= 0.0 || n == 0) throw InvalidParameter("BaseHistogram");
        bin_count_ = n;
        bin_width_ = range / n;
        bins_per_unit_ = n / range;
        lower_ = -bin_width_ / 2.0;
    }
    virtual ~BaseHistogram() = default;
    BaseHistogram(const BaseHistogram&) = delete;
    BaseHistogram& operator=(const BaseHistogram&) = delete;

    // Adds value to the bin of position, or to the lost totals.
    virtual void add(const T& value, double position) = 0;

    List<T>& bins() const { return bins_; }
    double range() const { return range_; }
    double lower() const { return lower_; }
    double bins_per_unit() const { return bins_per_unit_; }
    double bin_width() const { return bin_width_; }
    std::uint32_t bin_count() const { return bin_count_; }
    std::int32_t lost_count() const { return lost_count_; }
    const T& lost_sum() const { return lost_sum_; }

  protected:
    List<T>& bins_;
    double range_;
    double lower_ = 0.0;
    double bins_per_unit_ = 0.0;
    double bin_width_ = 0.0;
    std::uint32_t bin_count_ = 0;
    std::int32_t lost_count_;
    T lost_sum_;
};

template <class T>
class Histogram final : public BaseHistogram<T> {
  public:
    Histogram(List<T>& bins, double range) : BaseHistogram<T>(bins, range) {}

    void add(const T& value, double position) override {
        const std::int32_t k = detail::truncate_to_int32((position - this->lower_) * this->bins_per_unit_);
        if (k >= 0 && static_cast<std::uint32_t>(k) < this->bin_count_) {
            this->bins_.vector()[k] += value;
            return;
        }
        // Wraps like an unsigned counter rather than overflowing.
        this->lost_count_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(this->lost_count_) + 1u);
        this->lost_sum_ += value;
    }
};

}  // namespace quorvex

#endif
