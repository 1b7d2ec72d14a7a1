/*
 * Reduces a curve to per-block extremes and answers range queries from them. The summary keeps
 * only the address, size and revision of its data, so describes must hold before extremes is
 * called with the same list; extremes does not check this itself.
 */
#include "plot/curvesummary.h"

#include <algorithm>

namespace {
// Strict comparisons keep the first occurrence of an extreme.
inline void take(const double* y, int k, int& lowest, int& highest) {
    if (y[k] < y[lowest]) lowest = k;
    if (y[k] > y[highest]) highest = k;
}
}  // namespace

void CurveSummary::rebuild(const quorvex::BaseList<double>& y, unsigned revision) {
    const int n = static_cast<int>(y.size());
    // Rounds up, so a short last block is summarised too: 70 points give 3 blocks, the last of 6.
    const int blocks = (n + kBlock - 1) / kBlock;
    blocks_.resize(blocks);
    const double* v = y.vector();
    for (int b = 0; b < blocks; ++b) {
        int low = b * kBlock, high = low;
        for (int k = low + 1, end = std::min(n, low + kBlock); k < end; ++k) take(v, k, low, high);
        blocks_[b] = {v[low], v[high], low, high};
    }
    source_ = v;
    size_ = y.size();
    revision_ = revision;
}

bool CurveSummary::describes(const quorvex::BaseList<double>& y, unsigned revision) const {
    return source_ != nullptr && source_ == y.vector() && size_ == y.size() && revision_ == revision;
}

void CurveSummary::extremes(const quorvex::BaseList<double>& y, int from, int to, int& lowest,
                            int& highest) const {
    const double* v = y.vector();
    lowest = highest = from;
    int k = from + 1;
    // For [10, 100) this visits 11 to 31 singly, the next loop takes blocks 1 and 2 (32 to 95),
    // and the last loop visits 96 to 99.
    for (; k < to && k % kBlock != 0; ++k) take(v, k, lowest, highest);
    double low = v[lowest], high = v[highest];
    for (; k + kBlock <= to; k += kBlock) {
        const Block& block = blocks_[k / kBlock];
        if (block.low < low) {
            low = block.low;
            lowest = block.lowAt;
        }
        if (block.high > high) {
            high = block.high;
            highest = block.highAt;
        }
    }
    for (; k < to; ++k) take(v, k, lowest, highest);
}
