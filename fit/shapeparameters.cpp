/*
 * Turns a request's line-shape choices into a list of parameters owned by single groups, then into
 * the shape classes that lines are evaluated with. Resolution checks the labels and records for
 * each group where its width and share sit in the list. Classification reads those indices through
 * the layout, which must have been built for the same set.
 */
#include "fit/shapeparameters.h"

#include <algorithm>

#include "text/quoting.h"

namespace tessaly {

namespace {

// The groups named in `labels` (as "width:LABEL" or "gauss:LABEL" says `kind`).
std::vector<bool> named_groups(const SpinSystem& start, const std::vector<std::string>& labels,
                               const char* kind) {
    std::vector<bool> named(start.groups.size(), false);
    for (const std::string& label : labels) {
        const auto it = std::find_if(start.groups.begin(), start.groups.end(),
                                     [&label](const SpinGroup& g) { return g.label == label; });
        const std::string name = std::string(kind) + ':' + label;
        // Tested before the iterator is read, since end() refers to no group.
        if (it == start.groups.end())
            throw FitError("unknown parameter " + quoted_text(name) + ": no group is labelled " +
                           quoted_text(label));
        if (it->nucleus != start.observe)
            throw FitError("the line shape of " + quoted_text(label) + " (" + quoted_text(name) +
                           ") does not show: " + it->nucleus + " is not observed");
        // A label given twice sets the same flag, so it adds no second parameter.
        named[static_cast<std::size_t>(it - start.groups.begin())] = true;
    }
    return named;
}

}  // namespace

ShapeParameterSet resolve_shape_parameters(const FitRequest& request, const SpinSystem& start) {
    const std::vector<bool> width = named_groups(start, request.varyWidth, "width");
    const std::vector<bool> share = named_groups(start, request.varyGaussianShare, "gauss");
    ShapeParameterSet set;
    set.widthOf.assign(start.groups.size(), -1);
    set.shareOf.assign(start.groups.size(), -1);
    for (std::size_t g = 0; g < start.groups.size(); ++g) {
        const SpinGroup& group = start.groups[g];
        // Unobserved groups keep −1 in both tables, even if the start gives them a shape.
        if (group.nucleus != start.observe) continue;
        const bool each = request.shapePerGroup;
        const bool widthVaries = width[g] || (each && request.fitWidth);
        // A group's own width gets an entry even when it is held fixed; otherwise the group would
        // follow the system's width.
        if (widthVaries || group.lineWidth) {
            set.widthOf[g] = static_cast<int>(set.own.size());
            set.own.push_back({"width:" + group.label, static_cast<int>(g), true, widthVaries,
                               group.lineWidth.value_or(start.settings.lineWidth)});
        }
        const bool shareVaries = share[g] || (each && request.fitGaussianShare);
        if (shareVaries || group.gaussianShare) {
            set.shareOf[g] = static_cast<int>(set.own.size());
            // A share without a value of its own starts from the request's share, whereas a width
            // starts from the system's settings. If group A has both entries and B only a width,
            // own holds A's width, A's share, B's width; widthOf is 0, 2 and shareOf is 1, −1.
            set.own.push_back({"gauss:" + group.label, static_cast<int>(g), false, shareVaries,
                               group.gaussianShare.value_or(request.gaussianShare)});
        }
    }
    return set;
}

ShapeClasses shape_classes(const ShapeParameterSet& set, const ModelLayout& layout, bool shareVaries) {
    ShapeClasses shapes;
    shapes.classes.push_back({layout.width(), layout.eta(), shareVaries});
    // Class 0 is the system's shape, so groups with neither entry need no further work.
    shapes.ofGroup.assign(set.widthOf.size(), 0);
    for (std::size_t g = 0; g < set.widthOf.size(); ++g) {
        const int w = set.widthOf[g], e = set.shareOf[g];
        if (w < 0 && e < 0) continue;
        // A group with only one entry of its own pairs it with the system's parameter for the
        // other.
        const ShapeClass c{w >= 0 ? layout.own_shape(w) : layout.width(), e >= 0 ? layout.own_shape(e) : layout.eta(),
                           e >= 0 ? set.own[static_cast<std::size_t>(e)].varies : shareVaries};
        const auto same = std::find_if(shapes.classes.begin(), shapes.classes.end(),
                                       [&c](const ShapeClass& o) { return o.width == c.width && o.eta == c.eta; });
        // When no class matches, this index equals the current size, which is the place push_back
        // fills next. It is taken first because push_back can invalidate the iterator.
        shapes.ofGroup[g] = static_cast<int>(same - shapes.classes.begin());
        if (same == shapes.classes.end()) shapes.classes.push_back(c);
    }
    return shapes;
}

}  // namespace tessaly
