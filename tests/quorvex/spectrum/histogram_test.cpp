/*
 * Checks how Histogram sorts weighted values into the bins of a list that the caller owns, and how
 * it totals the values that fall outside. Each test constructs a histogram over a list, then reads
 * the list itself for binned sums and the histogram for the lost count and sum. The list must
 * outlive the histogram and have its final length beforehand, since the bin width is the range
 * divided by that length.
 */
#include "quorvex/spectrum/histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/quorvex/base/expect_error.h"

namespace quorvex {
namespace {

using test::error;
using test::raises;

// 8 bins over 4.0: width w = 0.5, bin k centred on k·w. Every position below
// is a binary fraction, so the scaled offsets are exact.
constexpr int kBins = 8;
constexpr double kRange = 4.0;
constexpr double kWidth = kRange / kBins;
constexpr int kLost = -1;

struct BinCase {
    const char* name;
    double position;
    int bin;  // kLost when the value must go to the lost totals
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The expectations fit one rule: truncate position/w + 0.5 toward zero and accept 0 to n − 1. For
// 2.5·w that gives 3.0, so bin 3. For −w it gives −0.5, which truncates to 0, so bin 0 reaches
// down to −1.5·w and is twice as wide as the others.
const BinCase kBinCases[] = {
    {"0 is the centre of bin 0", 0.0, 0},
    {"k·w is the centre of bin k", 3 * kWidth, 3},
    {"the last centre", 7 * kWidth, 7},
    {"(k + ½)·w goes up to bin k + 1", 2.5 * kWidth, 3},
    {"just below (k + ½)·w stays in bin k", 2.5 * kWidth - 1e-9, 2},
    {"½·w goes to bin 1", 0.5 * kWidth, 1},
    {"−w still truncates to bin 0", -kWidth, 0},
    {"just above −1.5·w is bin 0", -1.5 * kWidth + 1e-9, 0},
    {"−1.5·w is lost", -1.5 * kWidth, kLost},
    {"−2·w is lost", -2 * kWidth, kLost},
    {"just below (n − ½)·w is the last bin", 7.5 * kWidth - 1e-9, 7},
    {"(n − ½)·w is lost", 7.5 * kWidth, kLost},
    {"far above is lost", 1e6, kLost},
    {"beyond 32 bits is lost", 1e12, kLost},
    {"far below 32 bits is lost", -1e12, kLost},
    {"the largest finite double is lost", std::numeric_limits<double>::max(), kLost},
    {"+infinity is lost", kInf, kLost},
    {"−infinity is lost", -kInf, kLost},
    {"NaN is lost", kNaN, kLost},
};

TEST(Histogram, BinsEachPositionByTruncationTowardZero) {
    const double value = 3.0;
    for (const BinCase& c : kBinCases) {
        SCOPED_TRACE(c.name);
        List<double> bins(kBins, 0.0);
        Histogram<double> h(bins, kRange);
        h.add(value, c.position);
        ASSERT_EQ(bins.size(), static_cast<unsigned>(kBins));
        // Comparing the whole list also catches a value added to a second bin. In a lost case no k
        // equals kLost, so 0 is expected throughout.
        for (int k = 0; k < kBins; ++k) EXPECT_EQ(bins[k], k == c.bin ? value : 0.0) << "bin " << k;
        EXPECT_EQ(h.lost_count(), c.bin == kLost ? 1 : 0);
        EXPECT_EQ(h.lost_sum(), c.bin == kLost ? value : 0.0);
    }
}

TEST(Histogram, AddsToWhatTheListHoldsAndTotalsTheLost) {
    List<double> bins(kBins, 1.0);
    Histogram<double> h(bins, kRange);
    h.add(2.0, 4 * kWidth);
    // 4.1 + 0.5 = 4.6 truncates to 4, so this joins the 2.0 above: 1 + 2 + 0.5 = 3.5.
    h.add(0.5, 4 * kWidth + 0.1 * kWidth);
    h.add(5.0, -10.0);
    h.add(7.0, kNaN);
    EXPECT_EQ(bins.size(), static_cast<unsigned>(kBins));
    EXPECT_EQ(bins[4], 3.5);
    EXPECT_EQ(bins[3], 1.0);
    EXPECT_EQ(h.lost_count(), 2);
    EXPECT_EQ(h.lost_sum(), 12.0);
}

TEST(Histogram, CentresBinsOnTheRangeDividedByTheBinCount) {
    // An awkward width: bin k must still receive k·range/n.
    const int n = 1000;
    const double range = 6000.0 / 7.0;
    List<double> bins(n, 0.0);
    Histogram<double> h(bins, range);
    // The product may round to just under the centre of bin k. The half-bin offset absorbs that,
    // where truncating the bare quotient could give k − 1.
    for (int k = 0; k < n; ++k) h.add(1.0, k * (range / n));
    for (int k = 0; k < n; ++k) ASSERT_EQ(bins[k], 1.0) << "bin " << k;
    EXPECT_EQ(h.lost_count(), 0);
}

TEST(Histogram, RefusesAnEmptyListOrARangeThatIsNotPositive) {
    List<double> empty;
    List<double> bins(4, 0.0);
    EXPECT_TRUE(raises([&] { Histogram<double> h(bins, 0.0); }, error<InvalidParameter>("BaseHistogram")));
    EXPECT_TRUE(raises([&] { Histogram<double> h(bins, -1.0); }, error<InvalidParameter>("BaseHistogram")));
    // The range is valid here, so the refusal can come from the empty list alone.
    EXPECT_TRUE(raises([&] { Histogram<double> h(empty, 1.0); }, error<InvalidParameter>("BaseHistogram")));
    // Not a number passes the test; every position is then lost.
    Histogram<double> h(bins, kNaN);
    h.add(1.0, 0.0);
    EXPECT_EQ(h.lost_count(), 1);
}

}  // namespace
}  // namespace quorvex
