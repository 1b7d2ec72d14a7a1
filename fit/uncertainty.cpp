#include "fit/uncertainty.h"

#include <ceres/covariance.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaly {

namespace {

constexpr double kZeroColumn = 1e-6;
constexpr double kDependent = 1e-9;

// The free columns of the Jacobian, each times its scale.
Eigen::MatrixXd scaled_free_columns(const std::vector<double>& jacobian, const std::vector<bool>& free,
                                    const std::vector<double>& scale, std::vector<int>& columns) {
    const int total = static_cast<int>(free.size());
    const int rows = total > 0 ? static_cast<int>(jacobian.size()) / total : 0;
    columns.clear();
    for (int k = 0; k < total; ++k)
        if (free[k]) columns.push_back(k);
    Eigen::MatrixXd a(rows, static_cast<int>(columns.size()));
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            a(i, c) = jacobian[static_cast<std::size_t>(i) * total + columns[c]] * scale[columns[c]];
    return a;
}

}  // namespace

std::vector<int> zero_columns(const std::vector<double>& jacobian, const std::vector<bool>& free,
                              const std::vector<bool>& compared, const std::vector<double>& scale) {
    std::vector<int> columns;
    const Eigen::MatrixXd a = scaled_free_columns(jacobian, free, scale, columns);
    double largest = 0.0;
    for (int c = 0; c < a.cols(); ++c)
        if (compared[columns[c]]) largest = std::max(largest, a.col(c).norm());
    std::vector<int> zero;
    for (int c = 0; c < a.cols(); ++c)
        if (!(a.col(c).norm() > kZeroColumn * largest)) zero.push_back(columns[c]);
    return zero;
}

std::vector<int> dependent_columns(const std::vector<double>& jacobian, const std::vector<bool>& free,
                                   const std::vector<double>& scale) {
    std::vector<int> columns;
    const Eigen::MatrixXd a = scaled_free_columns(jacobian, free, scale, columns);
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinV);
    const Eigen::VectorXd& sigma = svd.singularValues();
    std::vector<int> dependent;
    for (int s = 0; s < sigma.size(); ++s) {
        if (sigma(s) > kDependent * sigma(0)) continue;
        Eigen::Index dominant = 0;
        svd.matrixV().col(s).cwiseAbs().maxCoeff(&dominant);
        if (std::find(dependent.begin(), dependent.end(), columns[dominant]) == dependent.end())
            dependent.push_back(columns[dominant]);
    }
    return dependent;
}

Uncertainty estimate_uncertainty(ceres::Problem& problem, std::vector<double>& values,
                                 const std::vector<bool>& free, double cost, int residuals, int offset,
                                 int slope) {
    Uncertainty u;
    u.stdError.assign(values.size(), std::numeric_limits<double>::quiet_NaN());
    std::vector<const double*> blocks;
    for (std::size_t k = 0; k < values.size(); ++k)
        if (free[k]) blocks.push_back(&values[k]);
    ceres::Covariance::Options options;
    options.algorithm_type = ceres::DENSE_SVD;
    ceres::Covariance covariance(options);
    if (!covariance.Compute(blocks, &problem)) return u;
    const int n = static_cast<int>(blocks.size());
    const double variance =
        residuals > n ? 2.0 * cost / (residuals - n) : std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (!free[k]) {
            u.stdError[k] = 0.0;
            continue;
        }
        double c = 0.0;
        covariance.GetCovarianceBlock(&values[k], &values[k], &c);
        u.stdError[k] = std::sqrt(c * variance);
    }
    double c = 0.0;
    covariance.GetCovarianceBlock(&values[offset], &values[slope], &c);
    u.offsetSlopeCovariance = c * variance;
    u.determined = true;
    return u;
}

}  // namespace tessaly
