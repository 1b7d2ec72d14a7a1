#include "exchange/exchangespectrum.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "exchange/exchangefile.h"
#include "exchange/productbasis.h"
#include "exchange/symmetricmodes.h"
#include "quorvex/base/vector_units.h"

namespace tessaly {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kPi = 3.1415926535897932384626433832795;
constexpr double kDroppedWeight = 1e-14;  // relative to the largest weight
// Eigenvectors this close to dependent mean a (near) exceptional point, where
// the weights cancel to O(1) errors; rates moved by kNudge of themselves
// split the eigenvalues by ~√kNudge·‖L‖ and restore ~ε/kNudge accuracy, at a
// change of the spectrum of ~kNudge.
constexpr double kDependentVectors = 1e-7;  // reciprocal condition of V
constexpr double kNudge = 1e-6;
// D⁻¹LD off symmetric by more than rounding (relative to its largest
// element): not the formalism's L, so the general path solves it.
constexpr double kAsymmetry = 1e-12;

// Where every group goes under a mutual process.
std::vector<int> group_image(const SpinSystem& system, const ExchangeProcess& process) {
    std::vector<int> image(system.groups.size());
    for (std::size_t g = 0; g < image.size(); ++g) image[g] = static_cast<int>(g);
    for (const GroupSwap& swap : process.swaps) {
        image[swap.first] = swap.second;
        image[swap.second] = swap.first;
    }
    return image;
}

// The bra blocks that F+ raises, gathered into the sets the mutual processes
// carry into one another: each set, with the raised blocks, is one block of
// the Liouvillian.
std::vector<std::vector<int>> coherence_orbits(const ExchangeSystem& system, const ProductBasis& basis) {
    std::vector<int> root(basis.blocks());
    for (int b = 0; b < basis.blocks(); ++b) root[b] = b;
    const auto find = [&root](int b) {
        while (root[b] != b) b = root[b] = root[root[b]];
        return b;
    };
    for (const ExchangeProcess& p : system.processes) {
        if (!p.mutual()) continue;
        const std::vector<int> image = group_image(system.species.front().system, p);
        for (int b = 0; b < basis.blocks(); ++b) root[find(b)] = find(basis.image_block(b, image));
    }
    std::vector<std::vector<int>> orbits;
    std::vector<int> orbitOf(basis.blocks(), -1);
    for (int b = 0; b < basis.blocks(); ++b) {
        if (basis.raised(b) < 0) continue;
        int& o = orbitOf[find(b)];
        if (o < 0) {
            o = static_cast<int>(orbits.size());
            orbits.emplace_back();
        }
        orbits[o].push_back(b);
    }
    return orbits;
}

// The Liouvillian of one orbit of coherence blocks (bra block `lows[k]`, ket
// block raised(lows[k])), species after species; and the start and
// detection vectors.
class CoherenceBlock {
  public:
    CoherenceBlock(const ExchangeSystem& system, const ProductBasis& basis,
                   const std::vector<SpinModel>& models, const std::vector<int>& lows, double rateScale)
        : system_(system),
          basis_(basis),
          lows_(lows),
          species_(static_cast<int>(system.species.size())),
          rateScale_(rateScale) {
        for (int low : lows_) {
            offsets_.push_back(n_);
            n_ += basis.block_size(low) * basis.block_size(basis.raised(low));
        }
        const int size = species_ * n_;
        l_.setZero(size, size);
        start_.setZero(size);
        detect_.setZero(size);
        const double r2 = kPi * system.settings().lineWidth;
        for (int s = 0; s < species_; ++s) {
            for (std::size_t k = 0; k < lows_.size(); ++k) add_coherent(models[s], s, k);
            for (int x = 0; x < n_; ++x) l_(s * n_ + x, s * n_ + x) -= r2;
        }
        for (const ExchangeProcess& p : system.processes) p.mutual() ? add_mutual(p) : add_transfer(p);
        add_vectors();
    }

    // Appends the block's modes, weights scaled by `scale`, by the complex
    // symmetric path; false (nothing appended) where it does not apply or
    // breaks down. With D = diag(√p_s), D⁻¹LD is symmetric, u = D·d and
    // D⁻¹ρ0 = copies·u, so the weights are copies·(uᵀw_k)².
    bool symmetric_modes(std::vector<ExchangeMode>& dest, double scale) const {
        const Eigen::Index size = l_.rows();
        Eigen::VectorXd root(size);
        for (int s = 0; s < species_; ++s)
            root.segment(s * n_, n_).setConstant(std::sqrt(system_.species[s].population));
        Eigen::MatrixXcd a = root.cwiseInverse().asDiagonal() * l_ * root.asDiagonal();
        if (!((a - a.transpose()).cwiseAbs().maxCoeff() <= kAsymmetry * a.cwiseAbs().maxCoeff()))
            return false;
        const Eigen::VectorXd u = root.cwiseProduct(detect_.real());
        const Eigen::VectorXd start = root.cwiseInverse().cwiseProduct(start_.real());
        const double copies = u.dot(start) / u.squaredNorm();
        if (!((start - copies * u).norm() <= kAsymmetry * start.norm())) return false;
        a = 0.5 * (a + a.transpose()).eval();
        return complex_symmetric_modes(dest, a, u, scale * copies);
    }

    // Appends the block's modes, weights scaled by `scale`, by Eigen's general
    // complex eigensolver, unless its eigenvectors are nearly dependent and
    // `always` is false.
    bool general_modes(std::vector<ExchangeMode>& dest, double scale, bool always) const {
        const Eigen::ComplexEigenSolver<Eigen::MatrixXcd> solver(l_, true);
        if (solver.info() != Eigen::Success)
            throw SimulationLimitError("the exchange eigensolver did not converge on a block of " +
                                       std::to_string(l_.rows()) + " coherences");
        const Eigen::MatrixXcd& v = solver.eigenvectors();
        const Eigen::VectorXcd left = v.transpose() * detect_;
        const Eigen::PartialPivLU<Eigen::MatrixXcd> lu(v);
        if (!always && !(lu.rcond() > kDependentVectors)) return false;
        const Eigen::VectorXcd right = lu.solve(start_);
        for (Eigen::Index k = 0; k < l_.rows(); ++k)
            dest.push_back({solver.eigenvalues()(k), scale * left(k) * right(k)});
        return true;
    }

  private:
    // −i·2π(H_low ⊗ 1 − 1 ⊗ H_highᵀ) on coherence (a, b) of member k at
    // offset + a·n2 + b.
    void add_coherent(const SpinModel& model, int s, std::size_t k) {
        const int low = lows_[k], high = basis_.raised(low);
        const int n1 = basis_.block_size(low), n2 = basis_.block_size(high);
        basis_.hamiltonian(h1_, model, low);
        basis_.hamiltonian(h2_, model, high);
        const std::complex<double> minusI(0.0, -kTwoPi);
        const int o = s * n_ + offsets_[k];
        for (int a = 0; a < n1; ++a)
            for (int c = 0; c < n1; ++c)
                if (h1_(a, c) != 0.0)
                    for (int b = 0; b < n2; ++b) l_(o + a * n2 + b, o + c * n2 + b) += minusI * h1_(a, c);
        for (int b = 0; b < n2; ++b)
            for (int d = 0; d < n2; ++d)
                if (h2_(d, b) != 0.0)
                    for (int a = 0; a < n1; ++a) l_(o + a * n2 + b, o + a * n2 + d) -= minusI * h2_(d, b);
    }

    // k(PρPᵀ − ρ): coherence (a, b) of a member flows to (P a, P b) of the
    // member its blocks go to.
    void add_mutual(const ExchangeProcess& p) {
        const std::vector<int> image = group_image(system_.species.front().system, p);
        const double rate = rateScale_ * p.rate;
        for (std::size_t k = 0; k < lows_.size(); ++k) {
            const int low = lows_[k], high = basis_.raised(low);
            const int n1 = basis_.block_size(low), n2 = basis_.block_size(high);
            const int lowImage = basis_.image_block(low, image);
            const std::size_t t =
                static_cast<std::size_t>(std::find(lows_.begin(), lows_.end(), lowImage) - lows_.begin());
            const std::vector<int> to1 = basis_.permuted(low, image), to2 = basis_.permuted(high, image);
            for (int s = 0; s < species_; ++s)
                for (int a = 0; a < n1; ++a)
                    for (int b = 0; b < n2; ++b) {
                        const int from = s * n_ + offsets_[k] + a * n2 + b;
                        l_(s * n_ + offsets_[t] + to1[a] * n2 + to2[b], from) += rate;
                        l_(from, from) -= rate;
                    }
        }
    }

    // Species `from` to `to` at k, and back at k·p_from/p_to.
    void add_transfer(const ExchangeProcess& p) {
        const double forward = rateScale_ * p.rate, back = rateScale_ * reverse_rate(system_, p);
        const int f = p.from * n_, t = p.to * n_;
        for (int x = 0; x < n_; ++x) {
            l_(f + x, f + x) -= forward;
            l_(t + x, f + x) += forward;
            l_(t + x, t + x) -= back;
            l_(f + x, t + x) += back;
        }
    }

    // ρ0 = p_s·F− and d = F+ on every species: both ⟨b|F+|a⟩ at (a, b); the
    // start counts every copy of its states' labels.
    void add_vectors() {
        for (std::size_t k = 0; k < lows_.size(); ++k) {
            const int low = lows_[k], n2 = basis_.block_size(basis_.raised(low));
            const double copies = basis_.multiplicity(low);
            basis_.raising_elements(elements_, low);
            for (int s = 0; s < species_; ++s)
                for (const RaisingElement& e : elements_) {
                    const int x = s * n_ + offsets_[k] + e.from * n2 + e.to;
                    detect_(x) = e.value;
                    start_(x) = system_.species[s].population * copies * e.value;
                }
        }
    }

    const ExchangeSystem& system_;
    const ProductBasis& basis_;
    const std::vector<int>& lows_;
    const int species_;
    const double rateScale_;
    std::vector<int> offsets_;
    int n_ = 0;
    Eigen::MatrixXcd l_;
    Eigen::VectorXcd start_, detect_;
    Eigen::MatrixXd h1_, h2_;
    std::vector<RaisingElement> elements_;
};

// One mode as the sum takes it: Re c/(iω − λ) = (a + b·Δ)/(r² + Δ²), with
// λ = −r + iw, Δ = ω − w, a = Re c·r, b = Im c.
struct ModeTerm {
    double w, a, b, r2;
};

// y[j] += the two modes at omega[j], over one division: the division is
// what the loop waits for.
QUORVEX_CLONES_AVX2 void add_mode_pair(double* y, const double* omega, std::size_t points, ModeTerm p,
                                       ModeTerm q) {
    for (std::size_t j = 0; j < points; ++j) {
        const double dp = omega[j] - p.w, dq = omega[j] - q.w;
        const double sp = p.r2 + dp * dp, sq = q.r2 + dq * dq;
        y[j] += ((p.a + p.b * dp) * sq + (q.a + q.b * dq) * sp) / (sp * sq);
    }
}

// y[j] += Re Σ c/(iω_j − λ) over `modes`, in runs of points that stay in
// the first-level cache while every pair passes over them.
void add_modes(double* y, const std::vector<double>& omega, const std::vector<ExchangeMode>& modes) {
    constexpr std::size_t kRun = 2048;
    std::vector<ModeTerm> terms;
    terms.reserve(modes.size() + 1);
    for (const ExchangeMode& m : modes) {
        const double r = -m.eigenvalue.real();
        terms.push_back({m.eigenvalue.imag(), m.weight.real() * r, m.weight.imag(), r * r});
    }
    if (terms.size() % 2 != 0) terms.push_back({0.0, 0.0, 0.0, 1.0});  // adds nothing
    for (std::size_t first = 0; first < omega.size(); first += kRun) {
        const std::size_t points = std::min(kRun, omega.size() - first);
        for (std::size_t k = 0; k < terms.size(); k += 2)
            add_mode_pair(y + first, omega.data() + first, points, terms[k], terms[k + 1]);
    }
}

}  // namespace

std::int64_t largest_liouville_block(const ExchangeSystem& system) {
    check_exchange_system(system);
    // Each species within the block path's limits, counted without building
    // anything: its lines are drawn beside the spectrum, and the product
    // basis below holds every state at once.
    for (const ExchangeSpecies& species : system.species)
        require_block_limits(block_statistics(species.system));
    const ProductBasis basis(system.species.front().system);
    std::int64_t largest = 0;
    for (const std::vector<int>& orbit : coherence_orbits(system, basis)) {
        std::int64_t size = 0;
        for (int b : orbit) size += std::int64_t{basis.block_size(b)} * basis.block_size(basis.raised(b));
        largest = std::max(largest, size);
    }
    return largest * static_cast<std::int64_t>(system.species.size());
}

void require_exchange_limits(const ExchangeSystem& system) {
    const std::int64_t largest = largest_liouville_block(system);
    if (largest > limits::kMaxLiouvilleBlock)
        throw ExchangeLimitError(
            "the exchange calculation of this system needs a Liouville block of " + std::to_string(largest) +
            " coherences (" + std::to_string(system.species.size()) + " species); at most " +
            std::to_string(limits::kMaxLiouvilleBlock) + " can be diagonalised (use fewer spins)");
}

std::vector<ExchangeMode> exchange_modes(const ExchangeSystem& system, ExchangeSolver solver,
                                         ExchangeSolverUse* use) {
    require_exchange_limits(system);
    std::vector<SpinModel> models;
    for (const ExchangeSpecies& species : system.species)
        models.push_back(resolve_spin_system(species.system));
    const ProductBasis basis(system.species.front().system);
    const double scale = kPi * system.settings().lineWidth / basis.product_states();
    std::vector<ExchangeMode> modes;
    ExchangeSolverUse used;
    for (const std::vector<int>& orbit : coherence_orbits(system, basis)) {
        const CoherenceBlock block(system, basis, models, orbit, 1.0);
        if (solver == ExchangeSolver::automatic && block.symmetric_modes(modes, scale)) {
            ++used.symmetricBlocks;
            continue;
        }
        ++used.generalBlocks;
        if (!block.general_modes(modes, scale, false))
            CoherenceBlock(system, basis, models, orbit, 1.0 + kNudge).general_modes(modes, scale, true);
    }
    if (use) *use = used;
    double largest = 0.0;
    for (const ExchangeMode& m : modes) largest = std::max(largest, std::abs(m.weight));
    modes.erase(std::remove_if(modes.begin(), modes.end(),
                               [largest](const ExchangeMode& m) {
                                   return !(std::abs(m.weight) > kDroppedWeight * largest);
                               }),
                modes.end());
    return modes;
}

void spectrum_of_modes(quorvex::List<double>& yvector, const std::vector<ExchangeMode>& modes,
                       const Acquisition& acq) {
    yvector.create(acq.np, 0.0);
    std::vector<double> omega(acq.np);
    const double step = kTwoPi * acq.resolution(), origin = kTwoPi * acq.fromHz;
    for (int j = 0; j < acq.np; ++j) omega[j] = origin + j * step;
    add_modes(yvector.vector(), omega, modes);
}

void spectrum_at(std::vector<double>& y, const std::vector<ExchangeMode>& modes,
                 const std::vector<double>& hz) {
    y.assign(hz.size(), 0.0);
    std::vector<double> omega(hz.size());
    for (std::size_t j = 0; j < hz.size(); ++j) omega[j] = kTwoPi * hz[j];
    add_modes(y.data(), omega, modes);
}

void exchange_spectrum(quorvex::List<double>& yvector, const ExchangeSystem& system) {
    spectrum_of_modes(yvector, exchange_modes(system), acquisition_of(system.settings()));
}

}  // namespace tessaly
