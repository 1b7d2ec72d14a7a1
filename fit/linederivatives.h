// The lines of a spin system and their derivatives with respect to the varied
// spin parameters: central finite differences of the line list, step 1e-3 Hz
// (in line-position terms) for every parameter.
//
// Lines are matched between the lists at p − h, p and p + h in frequency
// order, after merging lines closer than 1e-7 Hz (degenerate states give
// coincident lines whose split of intensity is arbitrary), cluster by cluster
// (lines within 0.01 Hz of each other): one to one where a cluster keeps its
// number of lines, else the cluster's centroid and total height carry it.
// Two lines that swap order under the step swap their derivatives, which is
// harmless: they lie within the step of each other, so the line shape does
// not tell them apart. A weak line crossing the line model's intensity
// threshold thus disturbs only its own cluster.
#ifndef TESSALY_FIT_LINEDERIVATIVES_H
#define TESSALY_FIT_LINEDERIVATIVES_H

#include <atomic>
#include <exception>
#include <utility>
#include <vector>

#include "fit/fit.h"
#include "fit/fitmodel.h"
#include "fit/spinparameters.h"

namespace tessaly {

struct LineSet {
    int parameters = 0;              // varied spin parameters
    std::vector<double> frequency;   // Hz, ascending
    std::vector<double> height;      // stamped height
    std::vector<int> group;          // the group whose shape the line takes (grouplineshapes.h), or −1
    std::vector<double> dFrequency;  // [line·parameters + k]: dF/dp_k
    std::vector<double> dHeight;     // [line·parameters + k]: dHeight/dp_k
};

// What the line model of a fit reads its lines and their derivatives from:
// finite differences of a LineModel (LineDerivatives) or the block path's
// analytic derivatives (analyticlines.h).
class LineSource {
  public:
    virtual ~LineSource() = default;
    virtual void hold(std::vector<bool> held) = 0;
    virtual void set_cancel(const std::atomic<bool>* cancel) = 0;
    virtual void evaluate(const double* values, Differences derivatives, LineSet& lines) = 0;
};

class LineDerivatives : public LineSource {
  public:
    // `system` is the fit's system (SpinParameterSet::system, at the
    // frequency of the fit); `hzPerPpm` converts a shift step. The model and
    // the parameters must outlive this object.
    LineDerivatives(const LineModel& model, const SpinSystem& system,
                    const std::vector<SpinParameter>& varied, double hzPerPpm);

    using Derivatives = Differences;

    // Parameters the solver holds constant for now: their derivatives are 0
    // and cost no line lists. Empty holds none.
    void hold(std::vector<bool> held) override { held_ = std::move(held); }

    // A flag read before every line list; once set, evaluate throws
    // EvaluationCancelled (fitmodel.h). Null reads nothing; the flag must outlive its use.
    void set_cancel(const std::atomic<bool>* cancel) override { cancel_ = cancel; }

    // lines := the lines of the system at values[0 .. varied.size()), with
    // their groups, and with their derivatives unless `derivatives` is None
    // (then those stay empty).
    void evaluate(const double* values, Derivatives derivatives, LineSet& lines) override;

  private:
    using Lines = std::vector<StampedLine>;
    const Lines& lines_at(const double* values, int k, double offset, Lines& out);
    static void correspond(const Lines& base, const Lines& moved, Lines& out);

    const LineModel& model_;
    SpinSystem system_;
    const std::vector<SpinParameter>& varied_;
    double hzPerPpm_;
    std::vector<double> point_;
    std::vector<bool> held_;
    const std::atomic<bool>* cancel_ = nullptr;
    Lines base_, moved_, minus_, plus_;
};

}  // namespace tessaly

#endif
