// CurveSummary: where the lowest and highest intensity of every block of 32
// consecutive points lie, so that a pixel column covering thousands of
// points is reduced to its extremes without visiting them all.
#ifndef TESSALY_PLOT_CURVESUMMARY_H
#define TESSALY_PLOT_CURVESUMMARY_H

#include <vector>

#include "quorvex/base/base_list.h"

class CurveSummary {
  public:
    static constexpr int kBlock = 32;

    // Summarises y as it is now, under the store's `revision`.
    void rebuild(const quorvex::BaseList<double>& y, unsigned revision);
    // Whether the summary still describes y: same storage, size and revision.
    bool describes(const quorvex::BaseList<double>& y, unsigned revision) const;
    void clear() { source_ = nullptr; }

    // First indices of the smallest and of the largest y in [from, to), which
    // must not be empty. Whole blocks are read from the summary.
    void extremes(const quorvex::BaseList<double>& y, int from, int to, int& lowest, int& highest) const;

  private:
    const double* source_ = nullptr;
    unsigned size_ = 0;
    unsigned revision_ = 0;
    // Per block, values beside their positions, so that combining blocks
    // reads one contiguous array and never the intensities themselves.
    struct Block {
        double low;
        double high;
        int lowAt;
        int highAt;
    };
    std::vector<Block> blocks_;
};

#endif
