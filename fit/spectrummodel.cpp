#include "fit/spectrummodel.h"

#include <algorithm>
#include <cstring>

#include "quorvex/base/vector_units.h"

namespace tessaly {

namespace {

// Points of the Jacobian taken together: the profiles of the lines that reach
// them are computed first, then each point's row is summed over those lines
// in registers, instead of every line adding into every row it reaches.
constexpr std::size_t kBlockPoints = 32;
// Spin parameters up to this many are summed in a row of fixed length (the
// columns beyond them being 0), which the compiler keeps in vector registers.
constexpr int kFixedColumns = 16;
// Lines of the value alone between two reads of the cancel flag.
constexpr std::size_t kLinesPerCheck = 256;

// The spin columns of one point: Σ over the lines of the block, in line order,
// of gF·dF + gA·dA, into row[0 .. columns).
QUORVEX_CLONES_AVX2 void spin_row(double* row, int columns, std::size_t active, const double* gF,
                                  const double* gA, std::size_t step, const double* dF, const double* dA,
                                  std::size_t stride) {
    std::fill_n(row, columns, 0.0);
    for (std::size_t q = 0; q < active; ++q) {
        const double f = gF[q * step], a = gA[q * step];
        const double* df = dF + q * stride;
        const double* da = dA + q * stride;
        for (int k = 0; k < columns; ++k) row[k] += f * df[k] + a * da[k];
    }
}

// The same for at most kFixedColumns columns, summed in four vectors of four
// (registers on AVX2, pairs of them on the baseline).
using Vector4 = quorvex::Pack4;

QUORVEX_CLONES_AVX2 void spin_row_fixed(double* row, int columns, std::size_t active, const double* gF,
                                        const double* gA, std::size_t step, const double* dF,
                                        const double* dA) {
    Vector4 sum[4] = {};
    for (std::size_t q = 0; q < active; ++q) {
        const double f = gF[q * step], a = gA[q * step];
        const Vector4 vf = {f, f, f, f}, va = {a, a, a, a};
        for (int v = 0; v < 4; ++v) {
            Vector4 df, da;
            std::memcpy(&df, dF + q * kFixedColumns + 4 * v, sizeof df);
            std::memcpy(&da, dA + q * kFixedColumns + 4 * v, sizeof da);
            sum[v] += vf * df + va * da;
        }
    }
    double out[kFixedColumns];
    std::memcpy(out, sum, sizeof out);
    std::copy(out, out + columns, row);
}

}  // namespace

void evaluate_model(const std::vector<double>& hz, const LineSet& lines, const ShapeClasses& shapes,
                    const std::vector<LineProfile>& profiles, const ModelLayout& layout,
                    const double* parameters, double reference, std::vector<double>& value,
                    std::vector<double>* jacobian, const std::atomic<bool>* cancel) {
    const auto check_cancel = [cancel] {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw EvaluationCancelled();
    };
    const std::size_t m = hz.size(), count = lines.frequency.size();
    const int n = layout.spin, total = layout.total();
    const double scale = parameters[layout.scale()];
    value.assign(m, 0.0);
    if (jacobian) jacobian->assign(m * total, 0.0);
    // Each line's span of points, within its profile's reach.
    std::vector<std::size_t> first(count), last(count);
    double widest = 0.0;
    for (std::size_t l = 0; l < count; ++l) {
        const LineProfile& profile = profiles[static_cast<std::size_t>(shapes.of_line(lines.group[l]))];
        const double f = lines.frequency[l], reach = profile.reach();
        widest = std::max(widest, reach);
        first[l] = static_cast<std::size_t>(std::lower_bound(hz.begin(), hz.end(), f - reach) - hz.begin());
        last[l] = static_cast<std::size_t>(std::upper_bound(hz.begin() + first[l], hz.end(), f + reach) - hz.begin());
    }
    if (!jacobian) {
        std::vector<double> s(m);
        for (std::size_t l = 0; l < count; ++l) {
            if (l % kLinesPerCheck == 0) check_cancel();
            if (first[l] == last[l]) continue;
            const LineProfile& profile = profiles[static_cast<std::size_t>(shapes.of_line(lines.group[l]))];
            const double h = scale * lines.height[l];
            const std::size_t span = last[l] - first[l];
            profile.evaluate_span(&hz[first[l]], span, lines.frequency[l], s.data(), nullptr, nullptr, nullptr);
            for (std::size_t j = 0; j < span; ++j) value[first[l] + j] += h * s[j];
        }
    } else {
        // Per block: the lines reaching it, their profiles at its points
        // ([q·kBlockPoints + j], 0 outside a line's span), the spin
        // derivatives of each line padded to `stride` columns.
        const std::size_t stride = n <= kFixedColumns ? kFixedColumns : static_cast<std::size_t>(n);
        std::vector<double> dF(count * stride, 0.0), dA(count * stride, 0.0);
        for (std::size_t l = 0; l < count; ++l)
            for (int k = 0; k < n; ++k) {
                dF[l * stride + k] = lines.dFrequency[l * n + k];
                dA[l * stride + k] = lines.dHeight[l * n + k];
            }
        std::vector<std::size_t> active;
        std::vector<double> s(kBlockPoints), du(kBlockPoints), dw(kBlockPoints), de(kBlockPoints);
        std::vector<double> gF, gA, blockF, blockA;
        // The shapes' columns and the scale's, each summed over a block's
        // points in line order.
        std::vector<int> slotOf(static_cast<std::size_t>(total), -1), columnOf;
        for (const ShapeClass& shape : shapes.classes)
            for (int column : {shape.width, shape.eta})
                if (slotOf[column] < 0) {
                    slotOf[column] = static_cast<int>(columnOf.size());
                    columnOf.push_back(column);
                }
        slotOf[layout.scale()] = static_cast<int>(columnOf.size());
        columnOf.push_back(layout.scale());
        std::vector<double> sums(columnOf.size() * kBlockPoints);
        for (std::size_t i0 = 0; i0 < m; i0 += kBlockPoints) {
            check_cancel();
            const std::size_t i1 = std::min(m, i0 + kBlockPoints);
            // Lines are ascending: those within the widest reach, then their own.
            const std::size_t lo = static_cast<std::size_t>(
                std::lower_bound(lines.frequency.begin(), lines.frequency.end(), hz[i0] - widest) -
                lines.frequency.begin());
            active.clear();
            for (std::size_t l = lo; l < count && lines.frequency[l] <= hz[i1 - 1] + widest; ++l)
                if (first[l] < i1 && last[l] > i0) active.push_back(l);
            gF.assign(active.size() * kBlockPoints, 0.0);
            gA.assign(active.size() * kBlockPoints, 0.0);
            blockF.resize(active.size() * stride);
            blockA.resize(active.size() * stride);
            std::fill(sums.begin(), sums.end(), 0.0);
            double* scaleSum = &sums[static_cast<std::size_t>(slotOf[layout.scale()]) * kBlockPoints];
            // Line by line, in order: the value and the sums of the shape's
            // columns, the factors of the spin columns kept.
            for (std::size_t q = 0; q < active.size(); ++q) {
                const std::size_t l = active[q];
                const std::size_t a = std::max(i0, first[l]), b = std::min(i1, last[l]), span = b - a;
                const int c = shapes.of_line(lines.group[l]);
                const ShapeClass& shape = shapes.classes[static_cast<std::size_t>(c)];
                profiles[static_cast<std::size_t>(c)].evaluate_span(&hz[a], span, lines.frequency[l], s.data(),
                                                                     du.data(), dw.data(), de.data());
                const double height = lines.height[l], h = scale * height;
                const std::size_t at = a - i0;
                double* f = &gF[q * kBlockPoints + at];
                double* g = &gA[q * kBlockPoints + at];
                double* widthSum = &sums[static_cast<std::size_t>(slotOf[shape.width]) * kBlockPoints + at];
                double* etaSum = &sums[static_cast<std::size_t>(slotOf[shape.eta]) * kBlockPoints + at];
                double* v = &value[a];
                double* scaled = scaleSum + at;
                for (std::size_t j = 0; j < span; ++j) {
                    f[j] = -h * du[j];
                    g[j] = scale * s[j];
                    v[j] += h * s[j];
                    widthSum[j] += h * dw[j];
                    etaSum[j] += h * de[j];
                    scaled[j] += height * s[j];
                }
                std::copy_n(&dF[l * stride], stride, &blockF[q * stride]);
                std::copy_n(&dA[l * stride], stride, &blockA[q * stride]);
            }
            for (std::size_t i = i0; i < i1; ++i)
                for (std::size_t slot = 0; slot < columnOf.size(); ++slot)
                    (*jacobian)[i * total + columnOf[slot]] = sums[slot * kBlockPoints + (i - i0)];
            // No line reaches these points: their spin columns stay 0.
            if (active.empty()) continue;
            for (std::size_t i = i0; i < i1; ++i) {
                double* row = &(*jacobian)[i * total];
                const std::size_t j = i - i0;
                if (n <= kFixedColumns)
                    spin_row_fixed(row, n, active.size(), &gF[j], &gA[j], kBlockPoints, blockF.data(),
                                   blockA.data());
                else
                    spin_row(row, n, active.size(), &gF[j], &gA[j], kBlockPoints, blockF.data(), blockA.data(),
                             stride);
            }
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
