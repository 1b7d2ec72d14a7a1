// What the Jacobian at a point says about the parameters: which are not
// determined at all, and the standard errors at a minimum.
#ifndef TESSALY_FIT_UNCERTAINTY_H
#define TESSALY_FIT_UNCERTAINTY_H

#include <ceres/problem.h>

#include <vector>

namespace tessaly {

// The free columns (free[k]) of the row-major rows × free.size() Jacobian
// whose norm, times scale[k] (the parameter change that moves a line by about
// 1 Hz), is below 1e-6 of the largest such norm among `compared` columns.
std::vector<int> zero_columns(const std::vector<double>& jacobian, const std::vector<bool>& free,
                              const std::vector<bool>& compared, const std::vector<double>& scale);

// The free columns the Jacobian cannot tell from the others: for each
// singular value below 1e-9 of the largest (columns scaled as above), the
// column that dominates its singular vector.
std::vector<int> dependent_columns(const std::vector<double>& jacobian, const std::vector<bool>& free,
                                   const std::vector<double>& scale);

struct Uncertainty {
    bool determined = false;       // false: the covariance is singular, errors are NaN
    std::vector<double> stdError;  // per parameter; 0 for a constant one
    double offsetSlopeCovariance = 0.0;
};

// Standard errors of the parameter blocks values[k] (each of size 1) of
// `problem` at its minimum: ceres::Covariance (dense SVD) times the residual
// variance 2·cost / (residuals − free parameters). `offset` and `slope` index
// the two baseline parameters whose covariance is also returned.
Uncertainty estimate_uncertainty(ceres::Problem& problem, std::vector<double>& values,
                                 const std::vector<bool>& free, double cost, int residuals, int offset,
                                 int slope);

}  // namespace tessaly

#endif
