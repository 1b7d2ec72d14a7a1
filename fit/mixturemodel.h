// The model of a mixture fit (mixturefit.h) at the points compared: one
// column per molecule, its lines shaped and evaluated at the measured
// abscissa, and the linear part (the molecules' amounts, a sloped baseline)
// solved by least squares at every evaluation, so that the solver sees only
// the nonlinear parameters (variable projection, Golub & Pereyra, SIAM J.
// Numer. Anal. 10 (1973) 413).
//
// Jacobian. With A(θ) the columns and c = A⁺y, the residual A·c − y has the
// derivative (I − A·A⁺)·(∂A/∂θ)·c in Kaufman's form (BIT 15 (1975) 49),
// which drops a term of the size of the residual and keeps the minimum. A
// molecule's offset and width move only its own column, with the line
// profile's analytic derivatives (lineprofile.h); its shifts and couplings
// by forward differences of its line list, one line list per parameter.
//
// The linear solve: the normal equations with columns scaled to unit norm,
// solved by the symmetric eigendecomposition, directions below 1e-12 of the
// largest left out (two molecules of one spectrum share their amount
// instead of taking ±∞).
//
// Memory: the columns and their derivatives, 8 bytes × points × (molecules +
// 2 + parameters); no allocation per evaluation once sized.
// Threading: one model per fit, used from the fitting thread only.
#ifndef TESSALY_FIT_MIXTUREMODEL_H
#define TESSALY_FIT_MIXTUREMODEL_H

#include <atomic>
#include <string>
#include <vector>

#include "simulation/linestamper.h"
#include "simulation/mixture.h"
#include "simulation/stamping.h"

namespace tessaly {

enum class MixtureParameterKind { Offset, Width, Shift, Coupling };

struct MixtureParameter {
    std::string name;  // "offset:LABEL", "width:LABEL", "LABEL:A", "LABEL:A-B"
    MixtureParameterKind kind;
    int molecule;
    int index;  // the group (Shift) or coupling (Coupling); unused otherwise
    double start;
    double lower, upper;
    double hzPerUnit;  // how far a unit moves a line: for the uncertainties
};

class MixtureModel {
  public:
    // `system` holds the molecules at the measured frequency; hz ascending.
    MixtureModel(Mixture mixture, std::vector<MixtureParameter> parameters, std::vector<double> hz,
                 std::vector<double> y);

    // Sets the nonlinear parameters (parameters().size() of them), the
    // columns and the linear solution; the residual model − y into
    // `residual` (points) and, when `jacobian` is given, its projected
    // derivative row-major points × parameters. Returns false when cancelled.
    bool evaluate(const double* theta, double* residual, double* jacobian, const std::atomic<bool>* cancel);

    // After evaluate: per molecule its coefficient, then baseline offset and slope (per Hz).
    const std::vector<double>& coefficients() const { return coefficients_; }
    // The model at the points.
    const std::vector<double>& model() const { return model_; }
    // The model's derivative row-major points × (parameters, molecules, 2)
    // in the nonlinear parameters and the linear ones, as the uncertainties
    // need it; after evaluate with a Jacobian.
    std::vector<double> full_jacobian() const;
    // Whether some molecule has a line reaching the points; after evaluate.
    bool has_lines() const;
    // The mixture with the current parameters: offsets added to the 1H shifts, widths, shifts, couplings.
    Mixture current() const;

    const std::vector<MixtureParameter>& parameters() const { return parameters_; }
    const std::vector<double>& hz() const { return hz_; }
    const std::vector<double>& y() const { return y_; }
    int molecules() const { return static_cast<int>(mixture_.molecules.size()); }
    double mhz() const { return mixture_.settings.frequency; }

  private:
    struct MoleculeState {
        std::vector<ShapedLines> batches;
        LineShape own;          // the molecule's shape, which its width parameter sets
        double offsetHz = 0.0;  // its offset
        int offsetParameter = -1, widthParameter = -1;
        bool stale = true;  // its spin parameters changed since its lines were computed
    };

    void set_parameters(const double* theta);
    void compute_lines(int m);
    // column(:) := molecule m's spectrum at the points; with the derivatives
    // of offset and width when dOffset / dWidth are given.
    void stamp(int m, double* column, double* dOffset, double* dWidth);
    void solve_linear();
    void project(double* d);  // d := (I − A·A⁺)·d
    bool differences(int k, const std::atomic<bool>* cancel);

    Mixture mixture_;
    std::vector<MixtureParameter> parameters_;
    std::vector<double> hz_, y_, slopeColumn_;
    std::vector<MoleculeState> state_;
    std::vector<double> theta_;
    std::vector<double> columns_;      // (molecules + 2) × points, column after column
    std::vector<double> derivative_;   // parameters × points: ∂a_m/∂θ_k (unscaled by c)
    std::vector<double> pseudoInverse_;  // q × q: (AᵀA)⁺
    std::vector<double> coefficients_, model_, scratch_;
    std::vector<double> s_, dsDu_, dsDw_, dsDeta_;
    std::vector<double> linearScratch_[2];  // Aᵀd and (AᵀA)⁺Aᵀd, kept to spare an allocation per column
};

}  // namespace tessaly

#endif
