/*
 * Turns a Jacobian and a residual into standard errors, strong correlations and groups of
 * parameters that only a combination fixes. The free parameters are first packed into a dense
 * matrix, and free_columns gives the list that maps each packed column back to the parameter index
 * used in what is returned. estimate_uncertainty measures the noise and its autocorrelation,
 * scales the columns to unit norm, sorts the singular directions into kept and undetermined ones,
 * and undoes the scaling last. zero_columns needs no residual and no decomposition: it compares
 * column norms alone.
 */
#include "fit/uncertainty.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaly {

namespace {

constexpr double kZeroColumn = 1e-6;
// Singular values of the column-equilibrated Jacobian below this share of
// the largest: a combination whose error would exceed 1e8 times the others'
// is not a measurement.
constexpr double kSingular = 1e-8;
constexpr double kMemberShare = 0.2;  // of a null vector's largest component
constexpr double kStrongCorrelation = 0.9;
constexpr double kRunGap = 1.5;  // median spacings: a larger gap ends a run of neighbours

// Position c in the result is the packed column, the entry there its parameter: free = {true,
// false, true} gives {0, 2}.
std::vector<int> free_columns(const std::vector<bool>& free) {
    std::vector<int> columns;
    for (int k = 0; k < static_cast<int>(free.size()); ++k)
        if (free[k]) columns.push_back(k);
    return columns;
}

// The free columns of the Jacobian, each times scale (empty: 1) and row i times rowScale[i].
Eigen::MatrixXd gathered(const std::vector<double>& jacobian, const std::vector<int>& columns, int total,
                         const std::vector<double>& scale, const std::vector<double>& rowScale) {
    // With no parameters there is no row length to divide by, so the matrix has no rows.
    const int rows = total > 0 ? static_cast<int>(jacobian.size()) / total : 0;
    Eigen::MatrixXd a(rows, static_cast<int>(columns.size()));
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            a(i, c) = jacobian[static_cast<std::size_t>(i) * total + columns[c]] *
                      (scale.empty() ? 1.0 : scale[columns[c]]) * (rowScale.empty() ? 1.0 : rowScale[i]);
    return a;
}

// Three members read "'A', 'B' and 'C'"; two are joined by "and" alone.
std::string quoted(const std::vector<int>& members, const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < members.size(); ++i)
        text += std::string(i == 0                    ? ""
                            : i + 1 == members.size() ? " and "
                                                      : ", ") +
                "'" + names[members[i]] + "'";
    return text;
}

}  // namespace

std::vector<int> zero_columns(const std::vector<double>& jacobian, const std::vector<bool>& free,
                              const std::vector<bool>& compared, const std::vector<double>& scale) {
    const std::vector<int> columns = free_columns(free);
    const Eigen::MatrixXd a = gathered(jacobian, columns, static_cast<int>(free.size()), scale, {});
    // Only compared columns set the yardstick, yet every free column is measured against it below.
    double largest = 0.0;
    for (int c = 0; c < a.cols(); ++c)
        if (compared[columns[c]]) largest = std::max(largest, a.col(c).norm());
    std::vector<int> zero;
    // The negated test also reports a NaN norm, and a norm of 0 when the yardstick itself is 0.
    for (int c = 0; c < a.cols(); ++c)
        if (!(a.col(c).norm() > kZeroColumn * largest)) zero.push_back(columns[c]);
    return zero;
}

namespace {

// run[i]: the first point of the run of neighbours that holds point i.
std::vector<std::size_t> neighbour_runs(const std::vector<double>& hz) {
    const std::size_t m = hz.size();
    std::vector<std::size_t> run(m, 0);
    // A single point has no gap to take a median of, and for none m - 1 would wrap round.
    if (m < 2) return run;
    std::vector<double> gaps(m - 1);
    for (std::size_t i = 0; i + 1 < m; ++i) gaps[i] = hz[i + 1] - hz[i];
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    const double runGap = kRunGap * gaps[gaps.size() / 2];
    // For hz = 0, 1, 2, 10, 11 the median gap is 1 and the limit 1.5, so the runs are 0, 0, 0, 3,
    // 3: two points are in one run exactly when their entries are equal.
    for (std::size_t i = 1; i < m; ++i) run[i] = hz[i] - hz[i - 1] <= runGap ? run[i - 1] : i;
    return run;
}

// ρ(1), ρ(2), … of the residual up to the last positive one.
std::vector<double> autocorrelation(const std::vector<std::size_t>& run,
                                    const std::vector<double>& residual) {
    const std::size_t m = residual.size();
    std::vector<double> rho;
    if (m < 4) return rho;
    double mean = 0.0;
    for (double r : residual) mean += r;
    mean /= static_cast<double>(m);
    double c0 = 0.0;
    for (double r : residual) c0 += (r - mean) * (r - mean);
    // A constant residual has no variation to correlate, and c0 is the divisor below.
    if (!(c0 > 0.0)) return rho;
    // Lags stay below a quarter of the points, so fewer than 8 points give no lag and an empty
    // result.
    for (std::size_t lag = 1; lag < m / 4; ++lag) {
        double c = 0.0;
        // Pairs that straddle a gap are skipped, but the sum is still divided by c0 over all
        // points, which pulls ρ towards 0 where runs are short.
        for (std::size_t i = lag; i < m; ++i)
            if (run[i] == run[i - lag]) c += (residual[i] - mean) * (residual[i - lag] - mean);
        if (!(c > 0.0)) break;
        rho.push_back(c / c0);
    }
    return rho;
}

}  // namespace

double correlation_length(const std::vector<double>& hz, const std::vector<double>& residual) {
    double tau = 1.0;
    for (double rho : autocorrelation(neighbour_runs(hz), residual)) tau += 2.0 * rho;
    return tau;
}

Uncertainty estimate_uncertainty(const std::vector<double>& jacobian, const std::vector<double>& residual,
                                 const std::vector<double>& weight, const std::vector<double>& hz,
                                 const std::vector<bool>& free, const std::vector<double>& hzPerUnit,
                                 double undeterminedHz) {
    const int total = static_cast<int>(free.size());
    const std::vector<int> columns = free_columns(free);
    const int n = static_cast<int>(columns.size()), m = static_cast<int>(residual.size());
    Uncertainty u;
    u.stdError.assign(total, 0.0);
    u.covariance.assign(static_cast<std::size_t>(total) * total, 0.0);
    // Stays empty when there are no weights, which gathered reads as a factor of 1. The root is
    // stored because the product JᵀJ squares it back to w.
    std::vector<double> rowScale;
    double squares = 0.0;
    for (int i = 0; i < m; ++i) {
        const double w = weight.empty() ? 1.0 : weight[i];
        if (!weight.empty()) rowScale.push_back(std::sqrt(w));
        squares += w * residual[i] * residual[i];
    }
    u.variance = m > n ? squares / (m - n) : std::numeric_limits<double>::infinity();
    // The correlation of what the loss counts: an outlier it bounds is no
    // structure of the noise.
    std::vector<double> counted = residual;
    for (int i = 0; i < m && !rowScale.empty(); ++i) counted[i] *= rowScale[i];
    const std::vector<std::size_t> run = neighbour_runs(hz);
    const std::vector<double> rho = autocorrelation(run, counted);
    for (double r : rho) u.correlationLength += 2.0 * r;
    // The variance and correlation length are already filled in, so they are reported even when no
    // parameter is free.
    if (n == 0) return u;

    Eigen::MatrixXd a = gathered(jacobian, columns, total, {}, rowScale);
    Eigen::VectorXd norm(n);
    // Parameters have different units, so raw singular values would reflect the units rather than
    // the data. The norms are kept to undo the scaling later; a zero column stays zero and shows
    // up as a vanishing singular value.
    for (int c = 0; c < n; ++c) {
        norm(c) = a.col(c).norm();
        if (norm(c) > 0.0) a.col(c) /= norm(c);
    }
    // Only V is asked for, because (JᵀJ)⁻¹ = V Σ⁻² Vᵀ does not involve U. Eigen sorts the singular
    // values in decreasing order, so sigma(0) is the largest.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinV);
    const Eigen::VectorXd& sigma = svd.singularValues();
    const Eigen::MatrixXd& v = svd.matrixV();
    Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(n, n);
    std::vector<bool> undetermined(n, false);
    const double factor = u.variance * u.correlationLength;
    // Jᵀ R J, R the residual's correlation matrix (ρ(|i − k|) within a run of
    // neighbours): the middle of the sandwich C = (JᵀJ)⁻¹ JᵀRJ (JᵀJ)⁻¹ σ²,
    // the covariance of least squares under correlated noise. For Jacobian
    // columns smooth over the correlation length it is (JᵀJ)⁻¹ σ² τ.
    Eigen::MatrixXd middle = a.transpose() * a;
    // JᵀJ is the lag 0 term, where ρ is 1. Each further lag adds its pairs in both orders, cross
    // and its transpose, which keeps the matrix symmetric.
    for (std::size_t lag = 1; lag <= rho.size(); ++lag) {
        Eigen::MatrixXd cross = Eigen::MatrixXd::Zero(n, n);
        for (int i = static_cast<int>(lag); i < m; ++i)
            if (run[i] == run[i - lag]) cross += a.row(i).transpose() * a.row(i - static_cast<int>(lag));
        middle += rho[lag - 1] * (cross + cross.transpose());
    }
    // The lines' movement, in Hz, of one standard error along direction s.
    const auto hz_error = [&](int s) {
        // Dividing v by the column norm returns to the parameter's own unit before converting to
        // Hz. One column of norm 50 with hzPerUnit 1, sigma 1 and factor 4 gives √(0.02² · 4) =
        // 0.04 Hz.
        double sum = 0.0;
        for (int c = 0; c < n; ++c) {
            const double hzMove = norm(c) > 0.0 ? v(c, s) / norm(c) * hzPerUnit[columns[c]] : 0.0;
            sum += hzMove * hzMove;
        }
        return std::sqrt(sum * factor) / sigma(s);
    };
    for (int s = 0; s < n; ++s) {
        // The singular value is tested first, so hz_error never divides by a sigma of 0.
        if (sigma(s) > kSingular * sigma(0) && !(hz_error(s) > undeterminedHz)) {
            inverse += v.col(s) * v.col(s).transpose() / (sigma(s) * sigma(s));
            continue;
        }
        // The direction is left out of the inverse, so its huge variance does not spill into the
        // other parameters. With components 0.7, 0.7 and 0.1 the threshold is 0.14, and only the
        // first two are named.
        const double largest = v.col(s).cwiseAbs().maxCoeff();
        std::vector<int> combination;
        for (int c = 0; c < n; ++c)
            if (std::abs(v(c, s)) > kMemberShare * largest) {
                combination.push_back(columns[c]);
                // Indexed by packed column, unlike combination, which holds parameter indices.
                undetermined[c] = true;
            }
        u.undetermined.push_back(std::move(combination));
    }
    const Eigen::MatrixXd sandwich = inverse * middle * inverse;
    for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) {
            // Undoes the unit-norm scaling. Only σ² is multiplied in here, as the correlation is
            // already inside middle; using factor would count it twice.
            const double scaleCD = norm(c) > 0.0 && norm(d) > 0.0 ? 1.0 / (norm(c) * norm(d)) : 0.0;
            u.covariance[static_cast<std::size_t>(columns[c]) * total + columns[d]] =
                sandwich(c, d) * scaleCD * u.variance;
        }
    for (int c = 0; c < n; ++c) {
        const int k = columns[c];
        // The infinity appears in stdError alone: the covariance of an undetermined parameter
        // still holds its pseudo-inverse value, so read the two together.
        u.stdError[k] = undetermined[c] || !(norm(c) > 0.0)
                            ? std::numeric_limits<double>::infinity()
                            : std::sqrt(u.covariance[static_cast<std::size_t>(k) * total + k]);
    }
    for (int c = 0; c < n; ++c)
        for (int d = c + 1; d < n; ++d) {
            if (undetermined[c] || undetermined[d]) continue;
            // The scaled sandwich is enough, as the column norms and σ² cancel in a correlation
            // coefficient.
            const double r = sandwich(c, d) / std::sqrt(sandwich(c, c) * sandwich(d, d));
            if (std::abs(r) > kStrongCorrelation) u.strong.push_back({columns[c], columns[d], r});
        }
    std::sort(u.strong.begin(), u.strong.end(),
              [](const Correlation& x, const Correlation& y) { return std::abs(x.r) > std::abs(y.r); });
    return u;
}

std::string undetermined_words(const std::vector<int>& combination, const std::vector<std::string>& names) {
    if (combination.size() == 1)
        return quoted(combination, names) + " is not determined by the spectrum in the regions: fix it";
    std::string list;
    for (int k : combination) list += (list.empty() ? "" : ", ") + names[k];
    // Of three parameters known only through one combination, two must be held before the third
    // has a value of its own.
    return quoted(combination, names) + " are determined only together: tie " + list + " or fix " +
           (combination.size() == 2 ? "one" : "all but one");
}

}  // namespace tessaly
