// The line-shape parameters of a fit beside the system's one width and
// Gaussian share: a width or share of a group's own, varied (named in the
// request, or every observed group's under FitRequest::shapePerGroup) or
// kept at the value the start gives the group. Names "width:LABEL" and
// "gauss:LABEL". Which lines a group's shape reaches: grouplineshapes.h.
#ifndef TESSALY_FIT_SHAPEPARAMETERS_H
#define TESSALY_FIT_SHAPEPARAMETERS_H

#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/fitmodel.h"
#include "fit/spectrummodel.h"

namespace tessaly {

struct ShapeParameterSet {
    std::vector<OwnShapeParameter> own;  // by group, the width before the share
    // Per group of the system: the index in `own` of its width and of its
    // share, −1 where it takes the system's.
    std::vector<int> widthOf, shareOf;
};

// Resolves request.varyWidth, varyGaussianShare and shapePerGroup against
// `start`. A share varies apart only where the request fits shares
// (fitGaussianShare) or names it; a width under shapePerGroup only where it
// fits widths. Throws FitError naming a label that names no group, or a group
// whose nucleus is not observed.
ShapeParameterSet resolve_shape_parameters(const FitRequest& request, const SpinSystem& start);

// The shape classes of `set` in `layout` (whose own() counts set.own): the
// system's first, then one per distinct pair of width and share parameters
// that groups take. `shareVaries` says whether the system's share varies.
ShapeClasses shape_classes(const ShapeParameterSet& set, const ModelLayout& layout, bool shareVaries);

}  // namespace tessaly

#endif
