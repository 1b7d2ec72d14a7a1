#include "simulation/linegradients.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>

#include "quorvex/base/matrix.h"
#include "quorvex/base/vector_units.h"
#include "quorvex/spectrum/eigensystem.h"
#include "quorvex/spin/nucleus.h"
#include "simulation/blockbasis.h"
#include "simulation/spinmodel.h"
#include "simulation/transitions.h"
#include "simulation/transposeproduct.h"

namespace tessaly {

namespace {

// Rows of a pair's amplitudes between two reads of the cancel flag: a row
// costs up to nf lines × parameters × (nt + nf) products, milliseconds for
// blocks of hundreds of states.
constexpr int kRowsPerCheck = 16;

// x·y in eight running sums (GCC's vector extension), so that the products
// of a line's mixing coefficients run on vectors; the order of the sum is not
// the plain one, which changes the result by rounding only.
QUORVEX_EXACT double dot(const double* x, const double* y, int n) {
    using Vector4 = quorvex::Pack4;
    Vector4 first = {}, second = {};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        Vector4 a, b, c, d;
        std::memcpy(&a, x + i, sizeof a);
        std::memcpy(&b, y + i, sizeof b);
        std::memcpy(&c, x + i + 4, sizeof c);
        std::memcpy(&d, y + i + 4, sizeof d);
        first += a * b;
        second += c * d;
    }
    const Vector4 both = first + second;
    double sum = (both[0] + both[1]) + (both[2] + both[3]);
    for (; i < n; ++i) sum += x[i] * y[i];
    return sum;
}

bool homonuclear(const SpinSystem& system, const GroupCoupling& c) {
    return system.groups[c.first].nucleus == system.groups[c.second].nucleus;
}

void check_parameters(const SpinSystem& system, const std::vector<LineParameter>& parameters) {
    const auto groups = static_cast<int>(system.groups.size());
    const auto couplings = static_cast<int>(system.couplings.size());
    for (const LineParameter& p : parameters) {
        for (int g : p.groups)
            if (g < 0 || g >= groups)
                throw SpinSystemError("a derivative names group " + std::to_string(g + 1) + " of " +
                                      std::to_string(groups));
        for (int c : p.couplings)
            if (c < 0 || c >= couplings)
                throw SpinSystemError("a derivative names coupling " + std::to_string(c + 1) + " of " +
                                      std::to_string(couplings));
    }
}

// The block path's model with every varied coupling present, those at 0
// included, so that the derivative of each acts within blocks.
SpinModel gradient_model(const SpinSystem& system, const std::vector<LineParameter>& parameters) {
    SpinModel model = resolve_spin_system(system);
    for (const LineParameter& p : parameters)
        for (int c : p.couplings) {
            const GroupCoupling& k = system.couplings[c];
            if (k.j != 0.0) continue;
            const bool present = std::any_of(model.couplings.begin(), model.couplings.end(), [&](const ModelCoupling& m) {
                return std::minmax(m.first, m.second) == std::minmax(k.first, k.second);
            });
            if (!present) model.couplings.push_back({k.first, k.second, 0.0, homonuclear(system, k)});
        }
    assign_components(model);
    return model;
}

// ∂H/∂p as a model of its own: the groups' ν are their Hz per ppm, the
// couplings' J 1 Hz, the components those of `model` (so the blocks are its).
SpinModel derivative_model(const SpinModel& model, const SpinSystem& system, const LineParameter& p) {
    static const double gammaH = quorvex::spin(quorvex::labeltonuc("1H")).gamma();
    SpinModel d = model;
    for (ModelGroup& g : d.groups) g.nu = 0.0;
    d.couplings.clear();
    for (int g : p.groups) {
        const double gamma = quorvex::spin(quorvex::labeltonuc(system.groups[g].nucleus.c_str())).gamma();
        d.groups[g].nu += system.settings.frequency * gamma / gammaH;
    }
    for (int c : p.couplings) {
        const GroupCoupling& k = system.couplings[c];
        d.couplings.push_back({k.first, k.second, 1.0, homonuclear(system, k)});
    }
    return d;
}

// One diagonalised block and how its levels respond to each parameter.
struct BlockData {
    quorvex::Matrix<double> vectors;  // eigenvector k in column k
    std::vector<double> values;
    // The degenerate set of level a: members[begin[a] .. begin[a + 1]).
    std::vector<int> begin, members;
    std::vector<double> mixing;  // [k·n² + a·n + c]: D_ac/(E_a − E_c), 0 within a set
    std::vector<double> within;  // [k·members.size() + j]: D_{members[j], a} for j in a's range
};

class ProblemGradients {
  public:
    ProblemGradients(const ProblemBasis& basis, std::vector<ProblemBasis> derivatives, double scale,
                     const std::atomic<bool>* cancel, LineGradients& out)
        : basis_(basis),
          derivatives_(std::move(derivatives)),
          scale_(scale),
          cancel_(cancel),
          out_(out),
          blocks_(basis.blocks()) {}

    // As the block path goes: a level's data are released once its
    // transitions into the next level are listed.
    void run() {
        visit_raising_pairs(
            basis_, [this](int b, int t, int c) { add_pair(b, t, c); }, [this](int b) { blocks_[b] = BlockData(); });
    }

  private:
    int parameters() const { return static_cast<int>(derivatives_.size()); }
    void check_cancel() const {
        if (cancel_ && cancel_->load(std::memory_order_relaxed)) throw LinesCancelled();
    }

    const BlockData& block(int b) {
        BlockData& e = blocks_[b];
        if (e.vectors.defined()) return e;
        check_cancel();
        const int n = basis_.block_size(b);
        basis_.hamiltonian(e.vectors, b);
        e.values.resize(n);
        quorvex::fast_hermitian_eigensystem(e.vectors, quorvex::BaseList<double>(n, e.values.data()), e.vectors);
        degenerate_sets(e, n);
        respond(e, b, n);
        return e;
    }

    void degenerate_sets(BlockData& e, int n) {
        std::vector<int> byEnergy(n);
        std::iota(byEnergy.begin(), byEnergy.end(), 0);
        std::sort(byEnergy.begin(), byEnergy.end(), [&](int x, int y) { return e.values[x] < e.values[y]; });
        std::vector<std::pair<int, int>> range(n);  // per level: its set's span in byEnergy
        for (int i = 0; i < n;) {
            int k = i + 1;
            while (k < n && e.values[byEnergy[k]] - e.values[byEnergy[k - 1]] < kDegenerateHz) ++k;
            for (int j = i; j < k; ++j) range[byEnergy[j]] = {i, k};
            i = k;
        }
        e.begin.assign(1, 0);
        e.members.clear();
        for (int a = 0; a < n; ++a) {
            for (int j = range[a].first; j < range[a].second; ++j) e.members.push_back(byEnergy[j]);
            e.begin.push_back(static_cast<int>(e.members.size()));
        }
    }

    bool same_set(const BlockData& e, int a, int c) const {
        for (int j = e.begin[a]; j < e.begin[a + 1]; ++j)
            if (e.members[j] == c) return true;
        return false;
    }

    // D = Vᵀ·(∂H/∂p)·V for every parameter, kept as the mixing coefficients
    // of the levels and the elements within each degenerate set.
    void respond(BlockData& e, int b, int n) {
        const auto nn = static_cast<std::size_t>(n) * n;
        const std::size_t set = e.members.size();
        e.mixing.assign(nn * parameters(), 0.0);
        e.within.assign(set * parameters(), 0.0);
        const double* v = e.vectors.vector();
        for (int k = 0; k < parameters(); ++k) {
            check_cancel();
            derivatives_[k].hamiltonian(dh_, b);
            product_.assign(nn, 0.0);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const double x = dh_(i, j);
                    if (x == 0.0) continue;
                    double* row = product_.data() + static_cast<std::size_t>(i) * n;
                    const double* source = v + static_cast<std::size_t>(j) * n;
                    for (int q = 0; q < n; ++q) row[q] += x * source[q];
                }
            d_.resize(nn);
            transpose_product(d_.data(), v, product_.data(), n, n, n, work_);
            double* mixing = e.mixing.data() + nn * k;
            for (int a = 0; a < n; ++a) {
                for (int c = 0; c < n; ++c) {
                    if (same_set(e, a, c)) continue;
                    mixing[static_cast<std::size_t>(a) * n + c] =
                        d_[static_cast<std::size_t>(a) * n + c] / (e.values[a] - e.values[c]);
                }
                for (int j = e.begin[a]; j < e.begin[a + 1]; ++j)
                    e.within[set * k + j] = d_[static_cast<std::size_t>(e.members[j]) * n + a];
            }
        }
    }

    void add_pair(int b, int t, int c) {
        const BlockData& from = block(b);
        const BlockData& to = block(t);
        const int nf = basis_.block_size(b), nt = basis_.block_size(t);
        basis_.raising_elements(elements_, b, c);
        // amplitudes_ := V_toᵀ·F+·V_from (nt × nf), and its transpose.
        product_.assign(static_cast<std::size_t>(nt) * nf, 0.0);
        const double* vf = from.vectors.vector();
        for (const RaisingElement& r : elements_) {
            double* dest = product_.data() + static_cast<std::size_t>(r.to) * nf;
            const double* src = vf + static_cast<std::size_t>(r.from) * nf;
            for (int q = 0; q < nf; ++q) dest[q] += r.value * src[q];
        }
        amplitudes_.resize(static_cast<std::size_t>(nt) * nf);
        transpose_product(amplitudes_.data(), to.vectors.vector(), product_.data(), nt, nt, nf, work_);
        transposed_.resize(amplitudes_.size());
        for (int kt = 0; kt < nt; ++kt)
            for (int kf = 0; kf < nf; ++kf)
                transposed_[static_cast<std::size_t>(kf) * nt + kt] = amplitudes_[static_cast<std::size_t>(kt) * nf + kf];

        const int n = parameters();
        const std::size_t ntt = static_cast<std::size_t>(nt) * nt, nff = static_cast<std::size_t>(nf) * nf;
        const std::size_t setT = to.members.size(), setF = from.members.size();
        for (int kt = 0; kt < nt; ++kt) {
            if (kt % kRowsPerCheck == 0) check_cancel();
            const double* row = amplitudes_.data() + static_cast<std::size_t>(kt) * nf;
            for (int kf = 0; kf < nf; ++kf) {
                const double a = row[kf], raw = a * a;
                if (raw <= kAmplitudeThreshold) continue;
                const double height = raw * scale_;
                out_.lines.push_back({height, to.values[kt] - from.values[kf]});
                const double* column = transposed_.data() + static_cast<std::size_t>(kf) * nt;
                for (int k = 0; k < n; ++k) {
                    const double* mt = to.mixing.data() + ntt * k + static_cast<std::size_t>(kt) * nt;
                    const double* mf = from.mixing.data() + nff * k + static_cast<std::size_t>(kf) * nf;
                    const double da = dot(mt, column, nt) + dot(row, mf, nf);
                    // Height × position derivative, invariant over degenerate sets.
                    double moment = 0.0;
                    for (int j = to.begin[kt]; j < to.begin[kt + 1]; ++j)
                        moment += column[to.members[j]] * to.within[setT * k + j];
                    for (int j = from.begin[kf]; j < from.begin[kf + 1]; ++j)
                        moment -= row[from.members[j]] * from.within[setF * k + j];
                    out_.dFrequency.push_back(moment / a);  // a·moment·s / (s·a²)
                    out_.dHeight.push_back(2.0 * scale_ * a * da);
                }
            }
        }
    }

    const ProblemBasis& basis_;
    std::vector<ProblemBasis> derivatives_;  // per parameter: ∂H/∂p in the same blocks
    const double scale_;
    const std::atomic<bool>* cancel_;
    LineGradients& out_;
    std::vector<BlockData> blocks_;
    std::vector<RaisingElement> elements_;
    quorvex::Matrix<double> dh_;
    std::vector<double> product_, d_, amplitudes_, transposed_, work_;
};

}  // namespace

LineGradients block_line_gradients(const SpinSystem& system, const std::vector<LineParameter>& parameters,
                                   const std::atomic<bool>* cancel) {
    check_parameters(system, parameters);
    const SpinModel model = gradient_model(system, parameters);
    require_block_limits(block_statistics(model));
    std::vector<SpinModel> derivatives;
    for (const LineParameter& p : parameters) derivatives.push_back(derivative_model(model, system, p));
    LineGradients out;
    out.parameters = static_cast<int>(parameters.size());
    for (const SpinProblem& problem : spin_problems(model)) {
        const ProblemBasis basis(model, problem.twiceL);
        std::vector<ProblemBasis> bases;
        for (const SpinModel& d : derivatives) bases.emplace_back(d, problem.twiceL);
        ProblemGradients(basis, std::move(bases), problem.weight / model.dimension, cancel, out).run();
    }
    return out;
}

}  // namespace tessaly
