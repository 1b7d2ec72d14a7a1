// What the Jacobian at a point says about the parameters: which are not
// determined at all, and the standard errors, correlations and undetermined
// combinations at a minimum.
//
// Method. With J the m × n Jacobian of the residuals in the free parameters
// (each row times √w_i, w_i = ρ'(r_i²) the weight the robust loss gives
// point i, 1 for least squares), the covariance is
//   C = (JᵀJ)⁻¹ · σ² · τ,
//   σ² = Σ w_i r_i² / (m − n)          (the reduced χ²: the noise as the fit's
//                                        own residual measures it),
//   τ  = 1 + 2 Σ_{k≥1} ρ(k)            (the residual's correlation length in
//                                        points),
// ρ(k) the residual's autocorrelation at lag k over runs of neighbouring
// points, summed up to the first lag where it is no longer positive (Geyer's
// initial positive sequence, Statist. Sci. 7 (1992) 473). For white noise
// τ ≈ 1 and R = 1. An oversampled spectrum (noise smoothed over several
// points by the acquisition or processing) or a residual with structure the
// model lacks has τ points that carry the information of one, so the m
// points are worth only about m/τ independent ones: the errors grow by up to
// √τ, less for a parameter whose column changes within τ points (the
// width's), which the sandwich accounts for (the Newey–West estimator,
// Econometrica 55 (1987) 703, with the correlation of the residual itself).
//
// (JᵀJ)⁻¹ comes from the SVD of J with columns scaled to unit norm. A
// singular direction marks a combination of parameters the spectrum does not
// determine when its singular value is below 1e-8 of the largest, or when
// its standard error moves the lines by more than `undeterminedHz` (a
// combination the spectrum fixes only to second order, as two equal
// couplings to one partner whose difference shows in (J₁ − J₂)² alone). Its parameters (those with a
// share above 0.2 of the singular vector) get an infinite error and a
// sentence that names them with the fix; the other errors come from the
// pseudo-inverse. Nothing is ever NaN.
#ifndef TESSALY_FIT_UNCERTAINTY_H
#define TESSALY_FIT_UNCERTAINTY_H

#include <string>
#include <vector>

namespace tessaly {

// The free columns (free[k]) of the row-major rows × free.size() Jacobian
// whose norm, times scale[k] (the parameter change that moves a line by about
// 1 Hz), is below 1e-6 of the largest such norm among `compared` columns.
std::vector<int> zero_columns(const std::vector<double>& jacobian, const std::vector<bool>& free,
                              const std::vector<bool>& compared, const std::vector<double>& scale);

// The residual's correlation length τ in points (at least 1), over runs of
// points no farther apart than 1.5 times the median spacing; hz ascending.
double correlation_length(const std::vector<double>& hz, const std::vector<double>& residual);

struct Correlation {
    int first, second;  // parameter indices
    double r;           // correlation coefficient
};

struct Uncertainty {
    std::vector<double> stdError;     // per parameter: 0 for a constant one, +∞ for an undetermined one
    std::vector<double> covariance;   // row-major total × total, 0 in rows of constant parameters
    double variance = 0.0;            // σ², the reduced χ² of the residual
    double correlationLength = 1.0;   // τ
    std::vector<Correlation> strong;  // pairs with |r| > 0.9, strongest first
    // Each undetermined combination as its parameters' indices.
    std::vector<std::vector<int>> undetermined;
};

// The uncertainty at a minimum: `jacobian` row-major rows × free.size() of the
// model (derivatives of the model, not of the residual), `residual` y − model
// per row, `weight` the robust loss's ρ' per row (empty: all 1), `hz` the
// rows' abscissa for the correlation length, hzPerUnit per parameter the Hz
// a unit change moves a line (0 for a parameter that moves none).
Uncertainty estimate_uncertainty(const std::vector<double>& jacobian, const std::vector<double>& residual,
                                 const std::vector<double>& weight, const std::vector<double>& hz,
                                 const std::vector<bool>& free, const std::vector<double>& hzPerUnit,
                                 double undeterminedHz);

// "'A-B' and 'A-C' are determined only together: tie A-B, A-C or fix one" for
// several parameters, "'A-B' is not determined by the spectrum in the
// regions: fix it" for one.
std::string undetermined_words(const std::vector<int>& combination, const std::vector<std::string>& names);

}  // namespace tessaly

#endif
