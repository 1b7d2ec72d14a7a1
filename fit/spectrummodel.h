// The model spectrum of a fit on a set of points, and its Jacobian with
// respect to the solver's parameters, in one pass over the lines.
//
// model(x) = Σ_l scale·a_l·S(x − f_l) + offset + slope·(x − reference), S the
// stage's LineProfile. The derivatives with respect to a spin parameter p come
// by the chain rule through each line: ∂/∂p = Σ_l (∂model/∂f_l·∂f_l/∂p +
// ∂model/∂a_l·∂a_l/∂p), the line derivatives from LineSet.
#ifndef TESSALY_FIT_SPECTRUMMODEL_H
#define TESSALY_FIT_SPECTRUMMODEL_H

#include <vector>

#include "fit/fitmodel.h"
#include "fit/linederivatives.h"
#include "fit/lineprofile.h"

namespace tessaly {

// value := the model at hz (any order, but ascending is what makes the search
// for each line's reach cheap: hz must be ascending). When `jacobian` is not
// null it becomes the row-major hz.size() × layout.total() matrix of
// derivatives; `lines` must then carry its derivatives.
void evaluate_model(const std::vector<double>& hz, const LineSet& lines, const LineProfile& profile,
                    const ModelLayout& layout, const double* parameters, double reference,
                    std::vector<double>& value, std::vector<double>* jacobian);

}  // namespace tessaly

#endif
