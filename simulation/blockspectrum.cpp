#include "simulation/blockspectrum.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "quorvex/spectrum/eigensystem.h"
#include "simulation/blockbasis.h"
#include "simulation/grouplineshapes.h"
#include "simulation/stamping.h"
#include "simulation/transposeproduct.h"

namespace tessaly {

namespace {

struct BlockEigensystem {
    quorvex::Matrix<double> vectors;  // eigenvector k in column k; undefined until diagonalised
    std::vector<double> values;
    // Per eigenvector, the twice-M of every group in its largest component,
    // `groups` numbers each; only when asked for.
    std::vector<int> dominantTwiceM;
};

// The lines of one problem, so that only the eigensystems of two adjacent
// levels of one chain are held at once. WithDominant: also each line's
// dominant product states, decided at compile time so that the fit's line
// model runs exactly the loop it ran before.
template <bool WithDominant>
class ProblemLines {
  public:
    ProblemLines(const ProblemBasis& basis, double scale, double threshold, int offset,
                 std::vector<BlockLine>& lines, DominantStates* dominant = nullptr)
        : basis_(basis),
          scale_(scale),
          threshold_(threshold),
          offset_(offset),
          lines_(lines),
          dominant_(dominant),
          eigen_(basis.blocks()) {}

    // A level's eigensystems are released once its transitions into the
    // next level are listed.
    void run() {
        visit_raising_pairs(
            basis_, [this](int b, int t, int c) { add_pair(b, t, c); },
            [this](int b) { eigen_[b] = BlockEigensystem(); });
    }

  private:
    const BlockEigensystem& eigensystem(int b) {
        BlockEigensystem& e = eigen_[b];
        if (e.vectors.defined()) return e;
        basis_.hamiltonian(e.vectors, b);
        e.values.resize(basis_.block_size(b));
        // Lines are listed per pair of eigenstates, so positions do not matter.
        quorvex::fast_hermitian_eigensystem(
            e.vectors, quorvex::BaseList<double>(static_cast<int>(e.values.size()), e.values.data()),
            e.vectors);
        if constexpr (WithDominant) find_dominant(e, b);
        return e;
    }

    // Eigenvector k is column k of the row-major n x n matrix: rows are
    // read in order, the first of equal components kept. The states' M are
    // decoded here once per eigenvector, not once per line.
    void find_dominant(BlockEigensystem& e, int b) {
        const int n = basis_.block_size(b), groups = basis_.groups();
        dominantRow_.assign(n, 0);
        largest_.assign(n, -1.0);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                const double w = std::fabs(e.vectors(i, k));
                if (w > largest_[k]) {
                    largest_[k] = w;
                    dominantRow_[k] = i;
                }
            }
        e.dominantTwiceM.resize(static_cast<std::size_t>(n) * groups);
        for (int k = 0; k < n; ++k)
            for (int g = 0; g < groups; ++g)
                e.dominantTwiceM[static_cast<std::size_t>(k) * groups + g] = basis_.twice_m(b, dominantRow_[k], g);
    }


    // amplitudes_ := V_toᵀ·F+·V_from (nt x nf), the dense product taken over
    // the smaller block: F+ is applied sparsely to the other side first.
    void amplitudes(const BlockEigensystem& from, const BlockEigensystem& to, int nf, int nt) {
        const bool overTo = nt <= nf;
        const int inner = overTo ? nt : nf, width = overTo ? nf : nt;
        const double* source = overTo ? from.vectors.vector() : to.vectors.vector();
        product_.assign(static_cast<std::size_t>(inner) * width, 0.0);
        for (const RaisingElement& e : elements_) {
            const int row = overTo ? e.to : e.from, col = overTo ? e.from : e.to;
            double* dest = product_.data() + static_cast<std::size_t>(row) * width;
            const double* src = source + static_cast<std::size_t>(col) * width;
            for (int k = 0; k < width; ++k) dest[k] += e.value * src[k];
        }
        amplitudes_.resize(static_cast<std::size_t>(nt) * nf);
        if (overTo)
            transpose_product(amplitudes_.data(), to.vectors.vector(), product_.data(), nt, nt, nf, work_);
        else
            transpose_product(amplitudes_.data(), product_.data(), from.vectors.vector(), nf, nt, nf, work_);
    }

    void add_pair(int b, int t, int c) {
        const BlockEigensystem& from = eigensystem(b);
        const BlockEigensystem& to = eigensystem(t);
        const int nf = basis_.block_size(b), nt = basis_.block_size(t);
        basis_.raising_elements(elements_, b, c);
        amplitudes(from, to, nf, nt);
        const int fromOffset = offset_ + basis_.block_offset(b), toOffset = offset_ + basis_.block_offset(t);
        const std::size_t first = lines_.size();
        for (int kt = 0; kt < nt; ++kt) {
            const double* row = amplitudes_.data() + static_cast<std::size_t>(kt) * nf;
            for (int kf = 0; kf < nf; ++kf) {
                const double raw = row[kf] * row[kf];
                if (raw <= threshold_) continue;
                lines_.push_back(
                    {to.values[kt] - from.values[kf], raw * scale_, fromOffset + kf, toOffset + kt});
            }
        }
        if constexpr (WithDominant) append_dominant(from, to, first, fromOffset, toOffset);
    }

    // The dominant states' M of lines [first, end) of this block pair, grown
    // once for all of them: per line it is two short copies.
    void append_dominant(const BlockEigensystem& from, const BlockEigensystem& to, std::size_t first,
                         int fromOffset, int toOffset) {
        const std::size_t groups = basis_.groups();
        std::vector<int>& twiceM = dominant_->twiceM;
        std::size_t at = twiceM.size();
        twiceM.resize(at + 2 * groups * (lines_.size() - first));
        for (std::size_t i = first; i < lines_.size(); ++i, at += 2 * groups) {
            std::copy_n(from.dominantTwiceM.data() + (lines_[i].from - fromOffset) * groups, groups,
                        twiceM.data() + at);
            std::copy_n(to.dominantTwiceM.data() + (lines_[i].to - toOffset) * groups, groups,
                        twiceM.data() + at + groups);
        }
    }

    const ProblemBasis& basis_;
    const double scale_;
    const double threshold_;
    const int offset_;
    std::vector<BlockLine>& lines_;
    DominantStates* dominant_;
    std::vector<BlockEigensystem> eigen_;
    std::vector<RaisingElement> elements_;
    std::vector<double> product_, amplitudes_, work_;
    std::vector<double> largest_;   // find_dominant's per-eigenvector maxima
    std::vector<int> dominantRow_;  // and their rows
};

}  // namespace

std::vector<BlockLine> block_lines(const SpinSystem& system, double threshold) {
    return model_lines(resolve_spin_system(system), threshold);
}

namespace {

std::vector<BlockLine> lines_of_model(const SpinModel& model, double threshold, DominantStates* dominant) {
    require_block_limits(block_statistics(model));
    std::vector<BlockLine> lines;
    int offset = 0;
    for (const SpinProblem& problem : spin_problems(model)) {
        const ProblemBasis basis(model, problem.twiceL);
        if (dominant)
            ProblemLines<true>(basis, problem.weight / model.dimension, threshold, offset, lines, dominant)
                .run();
        else
            ProblemLines<false>(basis, problem.weight / model.dimension, threshold, offset, lines).run();
        offset += basis.states();
    }
    return lines;
}

}  // namespace

std::vector<BlockLine> model_lines(const SpinModel& model, double threshold) {
    return lines_of_model(model, threshold, nullptr);
}

std::vector<BlockLine> model_lines(const SpinModel& model, double threshold, DominantStates& dominant) {
    dominant.groups = static_cast<int>(model.groups.size());
    dominant.twiceM.clear();
    return lines_of_model(model, threshold, &dominant);
}

std::vector<StampedLine> stamped_lines(const std::vector<BlockLine>& lines) {
    std::vector<StampedLine> stamped;
    stamped.reserve(lines.size());
    for (const BlockLine& line : lines) stamped.push_back({line.intensity, line.frequency});
    return stamped;
}

void block_spectrum(quorvex::List<double>& yvector, const SpinSystem& system) {
    stamp_shaped_spectrum(yvector, lines_by_shape(system, stamped_lines(block_lines(system))),
                          acquisition_of(system.settings));
}

std::vector<StampedLine> block_stamped_lines(const SpinSystem& system) {
    return stamped_lines(block_lines(system));
}

SpinSystem proton_system(const quorvex::Matrix<double>& parameters, const SpectrumSettings& settings) {
    SpinSystem system;
    system.settings = settings;
    const int spins = static_cast<int>(parameters.rows());
    for (int i = 0; i < spins; ++i) {
        system.groups.push_back({"H" + std::to_string(i + 1), parameters(i, 0), 1, "1H"});
        for (int j = 0; j < i; ++j)
            if (parameters(i, j + 1) != 0.0) system.couplings.push_back({i, j, parameters(i, j + 1)});
    }
    return system;
}

}  // namespace tessaly
