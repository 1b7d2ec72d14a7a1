// The model spectrum of a fit on a set of points, and its Jacobian with
// respect to the solver's parameters, in one pass over the lines.
//
// model(x) = Σ_l scale·a_l·S_c(l)(x − f_l) + offset + slope·(x − reference),
// S_c the stage's LineProfile of the line's shape class c: the width and
// share its group takes (grouplineshapes.h). The derivatives with respect to
// a spin parameter p come by the chain rule through each line: ∂/∂p = Σ_l
// (∂model/∂f_l·∂f_l/∂p + ∂model/∂a_l·∂a_l/∂p), the line derivatives from
// LineSet; those with respect to a width or share go to the class's own
// parameters.
#ifndef TESSALY_FIT_SPECTRUMMODEL_H
#define TESSALY_FIT_SPECTRUMMODEL_H

#include <atomic>
#include <vector>

#include "fit/fitmodel.h"
#include "fit/linederivatives.h"
#include "fit/lineprofile.h"

namespace tessaly {

// Lines of one shape: the parameters of their width and share.
struct ShapeClass {
    int width = 0;
    int eta = 0;
    bool withGaussianShare = false;  // keep dS/dη at η = 0 (the share varies)
};

// The classes of a fit, the first the system's own shape, and the class of
// each group of the system (a line of no group takes the first).
struct ShapeClasses {
    std::vector<ShapeClass> classes;
    std::vector<int> ofGroup;
    int of_line(int group) const { return group < 0 ? 0 : ofGroup[static_cast<std::size_t>(group)]; }
};

// value := the model at hz (any order, but ascending is what makes the search
// for each line's reach cheap: hz must be ascending). `profiles` holds each
// class's profile. When `jacobian` is not null it becomes the row-major
// hz.size() × layout.total() matrix of derivatives; `lines` must then carry
// its derivatives. `cancel` (may be null) is read every few hundred lines or
// points; once set, EvaluationCancelled is thrown (a large system's line
// shapes take as long as its line list).
void evaluate_model(const std::vector<double>& hz, const LineSet& lines, const ShapeClasses& shapes,
                    const std::vector<LineProfile>& profiles, const ModelLayout& layout,
                    const double* parameters, double reference, std::vector<double>& value,
                    std::vector<double>* jacobian, const std::atomic<bool>* cancel = nullptr);

}  // namespace tessaly

#endif
