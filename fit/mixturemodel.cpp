/*
 * Models measured points as a sum of molecule spectra plus a sloped baseline, and gives a solver
 * the residual and its derivatives in the nonlinear parameters alone. Each evaluation loads the
 * parameters, rebuilds line lists only for molecules marked stale, stamps one column per molecule,
 * solves for the amounts and then differentiates. These steps communicate through shared buffers:
 * the solve needs current columns, the projection needs the solve's pseudo-inverse, and the finite
 * differences need the unmoved column. Their order is therefore fixed, and after a cancelled
 * evaluation the buffers can mix two parameter sets.
 */
#include "fit/mixturemodel.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <utility>

#include "fit/lineprofile.h"
#include "simulation/grouplineshapes.h"
#include "simulation/moleculelines.h"

namespace tessaly {

namespace {

// Forward-difference steps: small against a line width, large against rounding.
constexpr double kShiftStepPpm = 1e-5;
// At 600 MHz the shift step of 1e-5 ppm is 0.006 Hz, so both steps are a few thousandths of a
// hertz.
constexpr double kCouplingStepHz = 5e-3;
// Directions of the scaled normal matrix below this share of the largest are left out.
constexpr double kLinearCutoff = 1e-12;

}  // namespace

// Needs at least one point, since the range is read from both ends of hz, and molecule indices
// that lie inside the mixture. No lines are computed here: every molecule starts stale, and the
// first evaluate builds its list.
MixtureModel::MixtureModel(Mixture mixture, std::vector<MixtureParameter> parameters, std::vector<double> hz,
                           std::vector<double> y)
    : mixture_(std::move(mixture)), parameters_(std::move(parameters)), hz_(std::move(hz)), y_(std::move(y)) {
    const std::size_t n = hz_.size(), M = mixture_.molecules.size(), q = M + 2;
    state_.resize(M);
    for (std::size_t k = 0; k < parameters_.size(); ++k) {
        const MixtureParameter& p = parameters_[k];
        if (p.kind == MixtureParameterKind::Offset) state_[p.molecule].offsetParameter = static_cast<int>(k);
        if (p.kind == MixtureParameterKind::Width) state_[p.molecule].widthParameter = static_cast<int>(k);
    }
    // A molecule without a width parameter keeps this shape throughout; set_parameters replaces
    // only the width, never the Gaussian share.
    for (std::size_t m = 0; m < M; ++m) {
        const SpinSystem system = molecule_system(mixture_, m);
        state_[m].own = {system.settings.lineWidth, system.settings.gaussianShare};
    }
    // The baseline's slope on [−1, 1] over the points, for a well-scaled solve.
    const double mid = 0.5 * (hz_.front() + hz_.back()), half = std::max(0.5 * (hz_.back() - hz_.front()), 1.0);
    // The floor of 1 on half keeps the division defined when all points coincide. For points from
    // 100 to 300 Hz, mid is 200 and half 100, so 250 Hz gives 0.5.
    slopeColumn_.resize(n);
    for (std::size_t i = 0; i < n; ++i) slopeColumn_[i] = (hz_[i] - mid) / half;
    // Column a starts at a·n: the molecules, then the constant, then the slope. With 2 molecules
    // and 1000 points the constant starts at 2000.
    columns_.assign(q * n, 0.0);
    derivative_.assign(parameters_.size() * n, 0.0);
    model_.assign(n, 0.0);
    scratch_.assign(n, 0.0);
    s_.assign(n, 0.0);
    dsDu_.assign(n, 0.0);
    dsDw_.assign(n, 0.0);
    dsDeta_.assign(n, 0.0);
    // The baseline columns depend on no parameter, so they are filled once; stamp must write to
    // the molecules' columns only.
    for (std::size_t i = 0; i < n; ++i) {
        columns_[M * n + i] = 1.0;
        columns_[(M + 1) * n + i] = slopeColumn_[i];
    }
    theta_.resize(parameters_.size());
    for (std::size_t k = 0; k < parameters_.size(); ++k) theta_[k] = parameters_[k].start;
    set_parameters(theta_.data());
}

// Only shifts and couplings alter a line list, so only they can mark a molecule stale. Offset and
// width act later, when stamp places and shapes the stored lines.
void MixtureModel::set_parameters(const double* theta) {
    for (std::size_t k = 0; k < parameters_.size(); ++k) {
        const MixtureParameter& p = parameters_[k];
        MoleculeState& s = state_[p.molecule];
        Molecule& m = mixture_.molecules[p.molecule];
        theta_[k] = theta[k];
        switch (p.kind) {
            // The parameter is in ppm and the state in Hz: 0.01 ppm at 600 MHz becomes 6 Hz.
            case MixtureParameterKind::Offset: s.offsetHz = theta[k] * mhz(); break;
            case MixtureParameterKind::Width: s.own.lineWidth = theta[k]; break;
            case MixtureParameterKind::Shift:
                // Or-ing keeps a change noted by an earlier parameter, or one still pending from a
                // cancelled evaluation, when this value is unchanged.
                s.stale = s.stale || m.groups[p.index].shift != theta[k];
                m.groups[p.index].shift = theta[k];
                break;
            case MixtureParameterKind::Coupling:
                s.stale = s.stale || m.couplings[p.index].j != theta[k];
                m.couplings[p.index].j = theta[k];
                break;
        }
    }
}

// Works from mixture_, which holds the current shifts and couplings but neither the offset nor the
// varied width; stamp applies those two.
void MixtureModel::compute_lines(int m) {
    const SpinSystem system = molecule_system(mixture_, m);
    state_[m].batches = lines_by_shape(system, molecule_stamped_lines(system));
    state_[m].stale = false;
}

// Overwrites its outputs with values for an amount of 1; evaluate multiplies the derivatives by
// the fitted coefficient.
void MixtureModel::stamp(int m, double* column, double* dOffset, double* dWidth) {
    const std::size_t n = hz_.size();
    const MoleculeState& s = state_[m];
    const SpinSystem base = molecule_system(mixture_, m);
    // set_parameters leaves the width in mixture_ alone and moves s.own instead, so this is still
    // the shape the batches were grouped under, and the comparison below recognises them after the
    // width has changed.
    const LineShape settings{base.settings.lineWidth, base.settings.gaussianShare};
    std::fill(column, column + n, 0.0);
    if (dOffset) std::fill(dOffset, dOffset + n, 0.0);
    if (dWidth) std::fill(dWidth, dWidth + n, 0.0);
    for (const ShapedLines& batch : s.batches) {
        // Lines of the molecule's own shape follow its width parameter; a group's own shape stays.
        const bool follows = batch.shape == settings;
        const LineShape shape = follows ? s.own : batch.shape;
        const LineProfile profile(shape.lineWidth, shape.gaussianShare, 0.0, false);
        double* widthOut = follows ? dWidth : nullptr;
        for (const StampedLine& line : batch.lines) {
            const double centre = line.frequency + s.offsetHz;
            // The bisection relies on hz being ascending. Points beyond the reach of every line
            // stay exactly 0, which has_lines depends on.
            const auto first = std::lower_bound(hz_.begin(), hz_.end(), centre - profile.reach());
            const auto last = std::upper_bound(first, hz_.end(), centre + profile.reach());
            const std::size_t i0 = static_cast<std::size_t>(first - hz_.begin());
            const std::size_t count = static_cast<std::size_t>(last - first);
            if (count == 0) continue;
            const bool derivatives = dOffset || widthOut;
            profile.evaluate_span(hz_.data() + i0, count, centre, s_.data(), derivatives ? dsDu_.data() : nullptr,
                                  dsDw_.data(), dsDeta_.data());
            const double a = line.amplitude;
            for (std::size_t i = 0; i < count; ++i) column[i0 + i] += a * s_[i];
            // The minus turns a slope along the abscissa into one in the line's centre, and mhz()
            // turns per Hz into per ppm.
            if (dOffset)
                for (std::size_t i = 0; i < count; ++i) dOffset[i0 + i] -= a * dsDu_[i] * mhz();
            if (widthOut)
                for (std::size_t i = 0; i < count; ++i) widthOut[i0 + i] += a * dsDw_[i];
        }
    }
    // Its lines keep their area per proton (mixture.h): the factor goes as
    // 1/w, so the width's derivative loses column/w.
    const LineShape& mine = s.own;
    const double factor = line_area(mixture_.settings.lineWidth, mixture_.settings.gaussianShare) /
                          line_area(mine.lineWidth, mine.gaussianShare);
    for (std::size_t i = 0; i < n; ++i) column[i] *= factor;
    if (dOffset)
        for (std::size_t i = 0; i < n; ++i) dOffset[i] *= factor;
    // column already carries the factor here, so this loop must follow the scaling above. Batches
    // with a shape of their own also lose column/w, because the factor multiplies them too.
    if (dWidth)
        for (std::size_t i = 0; i < n; ++i) dWidth[i] = factor * dWidth[i] - column[i] / mine.lineWidth;
}

// Finds the amounts and baseline for the current columns, and leaves the pseudo-inverse for
// project and the summed model for the residual.
void MixtureModel::solve_linear() {
    const std::size_t n = hz_.size(), q = mixture_.molecules.size() + 2;
    Eigen::MatrixXd g(q, q);
    Eigen::VectorXd b(q);
    for (std::size_t a = 0; a < q; ++a) {
        const double* ca = &columns_[a * n];
        double sy = 0.0;
        for (std::size_t i = 0; i < n; ++i) sy += ca[i] * y_[i];
        b(a) = sy;
        for (std::size_t c = 0; c <= a; ++c) {
            const double* cc = &columns_[c * n];
            double s = 0.0;
            for (std::size_t i = 0; i < n; ++i) s += ca[i] * cc[i];
            g(a, c) = g(c, a) = s;
        }
    }
    Eigen::VectorXd d(q);
    // A molecule with no line at the points has a zero column. Its scale of 0 then gives it a
    // coefficient of 0 instead of a division by zero.
    for (std::size_t a = 0; a < q; ++a) d(a) = g(a, a) > 0.0 ? 1.0 / std::sqrt(g(a, a)) : 0.0;
    const Eigen::MatrixXd scaled = d.asDiagonal() * g * d.asDiagonal();
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(scaled);
    const double largest = eigen.eigenvalues().cwiseAbs().maxCoeff();
    Eigen::VectorXd inverse(q);
    for (std::size_t a = 0; a < q; ++a) {
        const double l = eigen.eigenvalues()(a);
        // Two identical columns scale to the matrix of ones, with eigenvalues 2 and 0. Dropping
        // the 0 leaves 1/4 in each entry of the inverse, so each molecule receives half of the
        // joint amount.
        inverse(a) = l > kLinearCutoff * largest ? 1.0 / l : 0.0;
    }
    const Eigen::MatrixXd pinv =
        d.asDiagonal() * eigen.eigenvectors() * inverse.asDiagonal() * eigen.eigenvectors().transpose() * d.asDiagonal();
    // Eigen stores this column by column, but the matrix is symmetric, so the index order in
    // project makes no difference beyond rounding.
    pseudoInverse_.assign(pinv.data(), pinv.data() + q * q);
    const Eigen::VectorXd c = pinv * b;
    coefficients_.assign(c.data(), c.data() + q);
    std::fill(model_.begin(), model_.end(), 0.0);
    for (std::size_t a = 0; a < q; ++a)
        for (std::size_t i = 0; i < n; ++i) model_[i] += coefficients_[a] * columns_[a * n + i];
}

// Removes from d what a change of the amounts or baseline could reproduce. It uses the
// pseudo-inverse of the last solve, which must belong to the current columns.
void MixtureModel::project(double* d) {
    const std::size_t n = hz_.size(), q = mixture_.molecules.size() + 2;
    std::vector<double>& t = linearScratch_[0];
    std::vector<double>& u = linearScratch_[1];
    t.assign(q, 0.0);
    u.assign(q, 0.0);
    // d is both input and output, so all the products are formed before the last loop alters it.
    for (std::size_t a = 0; a < q; ++a)
        for (std::size_t i = 0; i < n; ++i) t[a] += columns_[a * n + i] * d[i];
    for (std::size_t a = 0; a < q; ++a)
        for (std::size_t c = 0; c < q; ++c) u[a] += pseudoInverse_[c * q + a] * t[c];
    for (std::size_t a = 0; a < q; ++a)
        for (std::size_t i = 0; i < n; ++i) d[i] -= columns_[a * n + i] * u[a];
}

// Fills row k of derivative_ for a shift or coupling by moving that parameter, recomputing its
// molecule's lines and stamping them. Cancellation is tested before anything is moved, so a false
// return leaves the state as it was.
bool MixtureModel::differences(int k, const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) return false;
    const MixtureParameter& p = parameters_[k];
    const std::size_t n = hz_.size();
    const double step = p.kind == MixtureParameterKind::Shift ? kShiftStepPpm : kCouplingStepHz;
    std::vector<double> moved = theta_;
    moved[k] += step;
    // Keeping the list spares a second line computation when the parameter is moved back.
    const std::vector<ShapedLines> kept = state_[p.molecule].batches;
    const std::vector<double> original = theta_;
    set_parameters(moved.data());
    compute_lines(p.molecule);
    double* row = &derivative_[static_cast<std::size_t>(k) * n];
    stamp(p.molecule, row, nullptr, nullptr);
    const double* column = &columns_[static_cast<std::size_t>(p.molecule) * n];
    // The subtracted column must be the one stamped at the unmoved parameters, so evaluate stamps
    // every molecule first.
    for (std::size_t i = 0; i < n; ++i) row[i] = (row[i] - column[i]) / step;
    set_parameters(original.data());
    state_[p.molecule].batches = kept;
    // Moving the value back has just marked the molecule stale again, but the restored list
    // matches it; without this reset the next evaluate would recompute it.
    state_[p.molecule].stale = false;
    return true;
}

bool MixtureModel::evaluate(const double* theta, double* residual, double* jacobian,
                            const std::atomic<bool>* cancel) {
    const std::size_t n = hz_.size(), P = parameters_.size();
    set_parameters(theta);
    for (int m = 0; m < molecules(); ++m) {
        // Molecules not reached before a cancellation keep their stale flag, so a later call still
        // rebuilds them.
        if (cancel && cancel->load()) return false;
        if (state_[m].stale) compute_lines(m);
        const MoleculeState& s = state_[m];
        // Offset and width rows are filled during stamping, from the same profiles as the column;
        // shifts and couplings wait for differences.
        double* dOffset = jacobian && s.offsetParameter >= 0 ? &derivative_[s.offsetParameter * n] : nullptr;
        double* dWidth = jacobian && s.widthParameter >= 0 ? &derivative_[s.widthParameter * n] : nullptr;
        stamp(m, &columns_[m * n], dOffset, dWidth);
    }
    solve_linear();
    for (std::size_t i = 0; i < n; ++i) residual[i] = model_[i] - y_[i];
    if (!jacobian) return true;
    for (std::size_t k = 0; k < P; ++k) {
        const MixtureParameterKind kind = parameters_[k].kind;
        if ((kind == MixtureParameterKind::Shift || kind == MixtureParameterKind::Coupling) &&
            !differences(static_cast<int>(k), cancel))
            return false;
        const double c = coefficients_[parameters_[k].molecule];
        // Projects a copy, because full_jacobian needs the unprojected derivative, and then
        // transposes it into the row-major output.
        for (std::size_t i = 0; i < n; ++i) scratch_[i] = c * derivative_[k * n + i];
        project(scratch_.data());
        for (std::size_t i = 0; i < n; ++i) jacobian[i * P + k] = scratch_[i];
    }
    return true;
}

// With 3 parameters and 2 molecules a row has 7 entries: 0 to 2 nonlinear, 3 and 4 amounts, 5 the
// constant, 6 the slope. Nothing is projected, since the linear parameters have columns of their
// own.
std::vector<double> MixtureModel::full_jacobian() const {
    const std::size_t n = hz_.size(), P = parameters_.size(), q = mixture_.molecules.size() + 2, w = P + q;
    std::vector<double> j(n * w);
    for (std::size_t k = 0; k < P; ++k) {
        const double c = coefficients_[parameters_[k].molecule];
        for (std::size_t i = 0; i < n; ++i) j[i * w + k] = c * derivative_[k * n + i];
    }
    for (std::size_t a = 0; a < q; ++a)
        for (std::size_t i = 0; i < n; ++i) j[i * w + P + a] = columns_[a * n + i];
    return j;
}

// Stops before the baseline columns, whose constant is nonzero at every point.
bool MixtureModel::has_lines() const {
    const std::size_t n = hz_.size(), molecules = mixture_.molecules.size();
    for (std::size_t i = 0; i < molecules * n; ++i)
        if (columns_[i] != 0.0) return true;
    return false;
}

Mixture MixtureModel::current() const {
    Mixture out = mixture_;
    for (std::size_t m = 0; m < out.molecules.size(); ++m) {
        const MoleculeState& s = state_[m];
        Molecule& molecule = out.molecules[m];
        // The offset lives only in offsetHz and theta_, never in the shifts of mixture_, so it is
        // added once, to the copy.
        if (s.offsetParameter >= 0)
            for (SpinGroup& g : molecule.groups)
                if (g.nucleus == out.observe) g.shift += theta_[s.offsetParameter];
        if (s.widthParameter >= 0) molecule.lineWidth = theta_[s.widthParameter];
    }
    return out;
}

}  // namespace tessaly
