// The lines of a fit's system from the block path with their analytic
// derivatives (simulation/linegradients.h: Hellmann–Feynman positions,
// first-order perturbation of the eigenvectors for heights), in place of the
// finite differences of LineDerivatives: one diagonalisation per evaluation
// however many parameters vary. Forward and central derivatives are the
// same here, exact to rounding; the standard errors take them too.
//
// Lines are sorted by frequency and those closer than kDegenerateHz
// (1e-7 Hz, as LineDerivatives merges them) merged at their height-weighted
// position: the merged height's derivative is the sum of theirs, the
// position's that of the centroid. Only such sums are defined where levels
// are degenerate (see linegradients.h), and coincident lines are one line to
// the line shape.
//
// The last evaluation with derivatives and the last without are kept: asked
// again at the same values (with
// derivatives only if they had them, for the same held parameters), evaluate
// hands their lines back without a diagonalisation. So the best point a
// cancelled fit reports costs no line list, nor do the fit's closing looks
// at its final point.
//
// The cancel flag is read within the line list (linegradients.h); once set,
// evaluate throws EvaluationCancelled (fitmodel.h). Throws what
// block_line_gradients throws otherwise (the block path's limits).
#ifndef TESSALY_FIT_ANALYTICLINES_H
#define TESSALY_FIT_ANALYTICLINES_H

#include <atomic>
#include <vector>

#include "fit/linederivatives.h"
#include "fit/spinparameters.h"
#include "simulation/linegradients.h"

namespace tessaly {

class AnalyticLineDerivatives : public LineSource {
  public:
    // `system` is the fit's system (SpinParameterSet::system, at the
    // frequency of the fit); `varied` must outlive this object.
    AnalyticLineDerivatives(const SpinSystem& system, const std::vector<SpinParameter>& varied);

    void hold(std::vector<bool> held) override { held_ = std::move(held); }
    void set_cancel(const std::atomic<bool>* cancel) override { cancel_ = cancel; }
    void evaluate(const double* values, Differences derivatives, LineSet& lines) override;

  private:
    struct Kept {
        std::vector<double> values;
        std::vector<bool> held;
        bool derivatives = false;
        LineSet lines;
    };
    bool reuse(const double* values, Differences derivatives, LineSet& lines) const;
    void compute(const double* values, Differences derivatives, LineSet& lines);

    Kept kept_[2];  // with derivatives, without
    SpinSystem system_;
    const std::vector<SpinParameter>& varied_;
    std::vector<bool> held_;
    const std::atomic<bool>* cancel_ = nullptr;
    std::vector<LineParameter> directions_;
    std::vector<int> columns_;  // per direction, the varied parameter it is
    std::vector<std::size_t> order_;
    std::vector<StampedLine> merged_;
};

}  // namespace tessaly

#endif
