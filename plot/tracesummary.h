// TraceSummary: what drawing a measured trace over the store's curve needs,
// computed once per trace and curve so that a paint costs pixels, not points.
//
// A trace of n points t_k at x_k, drawn matched to the curve c (interpolated
// linearly at x_k, where the curve reaches), is f·t_k + lift; its residual is
// drawn at f·t_k − c_k − drop, where f = Σc² / Σc·t over the points in view.
// Kept per block of CurveSummary::kBlock trace points:
// - the extremes of t (a CurveSummary), so a pixel column is reduced to its
//   lowest and highest point by reading blocks, whatever f and lift are (f > 0);
// - Σc·t and Σc², so f of any view is the sum of a few blocks, not of points;
// - the upper and lower convex hulls of the points (c_k, t_k): for f > 0 the
//   highest residual of a block, max (t_k − c_k / f), is the hull vertex whose
//   edges' slopes bracket 1/f (a linear function is extreme on a convex set at
//   a vertex), so a column's residual extremes are exact at any f.
// Built lazily: the hull only once a residual is drawn. Memory: about 10
// bytes per trace point (c_k 8, the rest per block), beside the trace's 16.
// Not thread-safe: one thread at a time draws a given trace.
#ifndef TESSALY_PLOT_TRACESUMMARY_H
#define TESSALY_PLOT_TRACESUMMARY_H

#include <cstdint>
#include <vector>

#include "plot/curvesummary.h"
#include "plot/plotcurve.h"

class DataStore;
struct PlotTrace;

class TraceSummary {
  public:
    // Whether this summary was built for trace's points (same storage and
    // size) and, when `withCurve`, for the store's curve as it is now.
    bool describes(const PlotTrace& trace, const DataStore& store, bool withCurve, bool withHull) const;
    // Summarises the trace, the curve at its points when `withCurve`, and
    // the residual's hulls when `withHull` (which implies the curve).
    void rebuild(const PlotTrace& trace, const DataStore& store, bool withCurve, bool withHull);

    int size() const { return static_cast<int>(n_); }
    // Abscissa of point k in the store's units at the time of the rebuild.
    double x(int k) const { return ppm_[k] * unit_; }
    double y(int k) const { return y_[k]; }
    // The curve at point k; k must lie in curveRange().
    double curveAt(int k) const { return curve_[static_cast<std::size_t>(k - curveFirst_)]; }
    // The trace points the curve reaches (all of them lie between its ends).
    IndexRange curveRange() const { return {curveFirst_, curveFirst_ + static_cast<int>(curve_.size())}; }
    // Points with x in [low, high].
    IndexRange within(double low, double high) const;

    // 1/a for the least-squares a of a·curve ≈ trace over the points with x
    // in [low, high]; 1 where that is not positive (no curve, no overlap).
    double factor(double low, double high) const;
    // First indices of the lowest and highest t in [from, to), not empty.
    void traceExtremes(int from, int to, int& lowest, int& highest) const;
    // First-found indices of the lowest and highest t_k − c_k / f over
    // [from, to) within curveRange(), not empty; f > 0.
    void residualExtremes(int from, int to, double f, int& lowest, int& highest) const;

  private:
    struct Sums {
        double curveTrace = 0.0;
        double curveCurve = 0.0;
    };
    void rebuildCurve(const DataStore& store);
    void rebuildHull();
    bool curveIs(const DataStore& store) const;
    void residualBlock(int block, double s, int& lowest, int& highest, double& low, double& high) const;

    bool built_ = false;
    const double* ppm_ = nullptr;
    const double* y_ = nullptr;
    std::size_t n_ = 0;
    double unit_ = 1.0;
    CurveSummary extremes_;
    // The curve these were built for, and its values at [curveFirst_, ...).
    bool hasCurve_ = false;
    const double* curveX_ = nullptr;
    const double* curveY_ = nullptr;
    unsigned curveSize_ = 0;
    unsigned revision_ = 0;
    int units_ = 0;
    double frequency_ = 0.0;
    int curveFirst_ = 0;
    std::vector<double> curve_;
    std::vector<Sums> sums_;  // per block, over its points in curveRange()
    // Per block, the offsets (0 … kBlock − 1) of its lower hull then its upper
    // hull, each by increasing c, from hullStart_[b]; lowerCount_[b] of them lower.
    bool hasHull_ = false;
    std::vector<std::uint32_t> hullStart_;
    std::vector<std::uint8_t> lowerCount_;
    std::vector<std::uint8_t> hull_;
};

#endif
