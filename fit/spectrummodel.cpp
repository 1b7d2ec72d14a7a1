#include "fit/spectrummodel.h"

#include <algorithm>

namespace tessaly {

void evaluate_model(const std::vector<double>& hz, const LineSet& lines, const ShapeClasses& shapes,
                    const std::vector<LineProfile>& profiles, const ModelLayout& layout,
                    const double* parameters, double reference, std::vector<double>& value,
                    std::vector<double>* jacobian) {
    const std::size_t m = hz.size();
    const int n = layout.spin, total = layout.total();
    const double scale = parameters[layout.scale()];
    value.assign(m, 0.0);
    if (jacobian) jacobian->assign(m * total, 0.0);
    for (std::size_t l = 0; l < lines.frequency.size(); ++l) {
        const int c = shapes.of_line(lines.group[l]);
        const LineProfile& profile = profiles[static_cast<std::size_t>(c)];
        const ShapeClass& shape = shapes.classes[static_cast<std::size_t>(c)];
        const double reach = profile.reach();
        const double f = lines.frequency[l], a = lines.height[l], h = scale * a;
        const double* dF = jacobian ? &lines.dFrequency[l * n] : nullptr;
        const double* dA = jacobian ? &lines.dHeight[l * n] : nullptr;
        auto i = static_cast<std::size_t>(std::lower_bound(hz.begin(), hz.end(), f - reach) - hz.begin());
        for (; i < m && hz[i] <= f + reach; ++i) {
            const ProfileValue s = profile.evaluate(hz[i] - f);
            value[i] += h * s.s;
            if (!jacobian) continue;
            double* row = &(*jacobian)[i * total];
            const double gF = -h * s.dsDu, gA = scale * s.s;
            for (int k = 0; k < n; ++k) row[k] += gF * dF[k] + gA * dA[k];
            row[shape.width] += h * s.dsDw;
            row[shape.eta] += h * s.dsDeta;
            row[layout.scale()] += a * s.s;
        }
    }
    const double offset = parameters[layout.offset()], slope = parameters[layout.slope()];
    for (std::size_t i = 0; i < m; ++i) {
        value[i] += offset + slope * (hz[i] - reference);
        if (!jacobian) continue;
        (*jacobian)[i * total + layout.offset()] = 1.0;
        (*jacobian)[i * total + layout.slope()] = hz[i] - reference;
    }
}

}  // namespace tessaly
