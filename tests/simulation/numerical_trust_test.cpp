// Trust in the numbers of whole proton systems. For seeded random systems of
// 1 to 7 spins (shifts 0-12 ppm at 500 MHz, couplings 0-100 Hz), with the
// Hamiltonian built from the spin operators as the program builds it:
// - the eigen decomposition has a small residual, H·V = V·Λ, and V is orthogonal;
// - the transition amplitudes of F+ add up to tr(F+ᵀF+) = N·2^(N−1), as the
//   eigenbasis is orthonormal;
// - the spectrum's integral is that of its stamped lines, each line of
//   amplitude a contributing (a/2^N)·(L(0) + 2·Σ_{i>=1} L(i)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "simulation/simulation.h"
#include "quorvex/quorvex.h"

namespace quorvex {
namespace {

constexpr double kFrequency = 500.0;          // MHz
constexpr double kResidualTol = 1e-9;         // ||H·V − V·Λ|| relative to ||H||
constexpr double kOrthogonalityTol = 1e-12;   // largest element of VᵀV − 1
constexpr double kSumTol = 1e-10;             // relative, for sums of amplitudes and integrals
constexpr double kAmplitudeThreshold = 1e-4;  // weaker transitions are not stamped
// Systems drawn per spin count: 200 in all, few of the slow 7-spin ones.
const std::map<int, int> kSystemsPerSpinCount = {{1, 20}, {2, 35}, {3, 35}, {4, 35},
                                                 {5, 30}, {6, 25}, {7, 20}};

// The operators of N protons, the coupling ones reduced to their real part.
struct Operators {
    std::vector<List<double>> zeeman;
    std::vector<std::vector<Matrix<double>>> couplings;  // [i][j] for j < i
    Matrix<complex> fplus;
};

const Operators& operators(int spins) {
    static std::map<int, Operators> cache;
    Operators& ops = cache[spins];
    if (ops.fplus.defined()) return ops;
    const spin_system sys(spins, "1H");
    ops.fplus = total_spinop(sys, labeltonuc("1H"), '+');
    ops.couplings.resize(spins);
    for (int i = 0; i < spins; ++i) {
        ops.zeeman.push_back(spin_zdiagonal(sys, i));
        for (int j = 0; j < i; ++j) {
            const Matrix<complex> c = isotropic_coupling_op(sys, i, j);
            Matrix<double> re(c.rows(), c.cols(), 0.0);
            for (unsigned k = 0; k < c.size(); ++k) re.vector()[k] = c.vector()[k].re;
            ops.couplings[i].push_back(re);
        }
    }
    return ops;
}

// Row i: shift of spin i in ppm, then J(i, j) in Hz for j < i, as the program's table holds them.
Matrix<double> randomSystem(std::mt19937& rng, int spins) {
    std::uniform_real_distribution<double> shift(0.0, 12.0), coupling(0.0, 100.0);
    Matrix<double> p(spins, spins + 1, 0.0);
    for (int i = 0; i < spins; ++i) {
        p(i, 0) = shift(rng);
        for (int j = 0; j < i; ++j) p(i, j + 1) = coupling(rng);
    }
    return p;
}

// H = Σ νᵢ·Izᵢ + Σ_{j<i} Jᵢⱼ·Iᵢ·Iⱼ in Hz, with νᵢ = frequency·δᵢ.
Matrix<double> hamiltonian(const Matrix<double>& p) {
    const int spins = static_cast<int>(p.rows());
    const Operators& ops = operators(spins);
    const int n = 1 << spins;
    Matrix<double> h(n, n, 0.0);
    for (int i = 0; i < spins; ++i) {
        for (int s = 0; s < n; ++s) h(s, s) += kFrequency * p(i, 0) * ops.zeeman[i][s];
        for (int j = 0; j < i; ++j) {
            for (unsigned k = 0; k < h.size(); ++k)
                h.vector()[k] += p(i, j + 1) * ops.couplings[i][j].vector()[k];
        }
    }
    return h;
}

double frobenius(const Matrix<double>& a) {
    double sum = 0.0;
    for (unsigned k = 0; k < a.size(); ++k) sum += a.vector()[k] * a.vector()[k];
    return std::sqrt(sum);
}

// Checks the decomposition of h with plain loops, independent of the
// library's products. False when it could not be computed at all.
bool expectTrustworthyEigensystem(const Matrix<double>& h) {
    const int n = static_cast<int>(h.rows());
    Matrix<double> v;
    List<double> lambda(n, 0.0);
    try {
        hermitian_eigensystem(v, lambda, h);
    } catch (const MatrixException& e) {
        ADD_FAILURE() << "hermitian_eigensystem failed: " << e.message;
        return false;
    }
    double residual = 0.0, orthogonality = 0.0;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            double hv = 0.0, vtv = 0.0;
            for (int k = 0; k < n; ++k) {
                hv += h(r, k) * v(k, c);
                vtv += v(k, r) * v(k, c);
            }
            const double diff = hv - v(r, c) * lambda[c];
            residual += diff * diff;
            orthogonality = std::max(orthogonality, std::fabs(vtv - (r == c ? 1.0 : 0.0)));
        }
    }
    EXPECT_LE(std::sqrt(residual), kResidualTol * frobenius(h));
    EXPECT_LE(orthogonality, kOrthogonalityTol);
    return true;
}

struct Transition {
    double amplitude;
    double frequency;
};

std::vector<Transition> transitions(const Matrix<double>& h, const Matrix<complex>& fplus) {
    StaticSpectrumED spectrum;
    spectrum.set_H(h);
    spectrum.observe(fplus);
    std::vector<Transition> all;
    Transition t{};
    while (spectrum.next(t.amplitude, t.frequency)) all.push_back(t);
    return all;
}

void expectAmplitudesSumToTrace(const std::vector<Transition>& all, const Matrix<complex>& fplus, int spins) {
    double sum = 0.0, trace = 0.0;
    for (const Transition& t : all) sum += t.amplitude;
    for (unsigned k = 0; k < fplus.size(); ++k) trace += norm(fplus.vector()[k]);
    const double expected = spins * std::ldexp(1.0, spins - 1);
    EXPECT_DOUBLE_EQ(trace, expected);
    EXPECT_NEAR(sum, expected, kSumTol * expected);
}

// The Lorentzian samples of one line of unit amplitude: L(0) + 2·Σ_{i=1}^{len−1} L(i).
double lineArea(const tessaly::Acquisition& acq) {
    const double resolution = acq.swHz / acq.np;
    const long length = std::max(1L, static_cast<long>(std::trunc(10.0 * acq.lineWidth / resolution)));
    double area = 1.0;
    for (long i = 1; i < length; ++i) {
        const double x = 2.0 * i * resolution / acq.lineWidth;
        area += 2.0 / (1.0 + x * x);
    }
    return area;
}

// Σ (a/2^N) over the stamped lines, all of whose samples fall inside the
// spectrum; lines wholly outside add nothing. False when a line straddles an
// edge or an amplitude sits at the threshold: the sum is then not checkable.
bool expectedLineSum(const std::vector<Transition>& all, int spins, const tessaly::Acquisition& acq,
                     double& sum) {
    const double resolution = acq.swHz / acq.np;
    const double reach = 10.0 * acq.lineWidth + 2.0 * resolution;  // the line's samples, and a margin
    sum = 0.0;
    for (const Transition& t : all) {
        if (std::fabs(t.amplitude - kAmplitudeThreshold) < 1e-9) return false;
        if (t.amplitude <= kAmplitudeThreshold) continue;
        if (t.frequency + reach < 0.0 || t.frequency - reach > acq.swHz) continue;
        if (t.frequency - reach < 0.0 || t.frequency + reach > acq.swHz - resolution) return false;
        sum += t.amplitude / std::ldexp(1.0, spins);
    }
    return true;
}

TEST(NumericalTrustTest, RandomSpinSystems) {
    std::mt19937 rng(20240611u);
    tessaly::Acquisition acq;  // 64 K points over 12 ppm at 500 MHz
    acq.lineWidth = 0.2;       // 21 samples a side: lines near an edge are rare
    int checkedIntegrals = 0, systems = 0;
    for (const auto& [spins, count] : kSystemsPerSpinCount) {
        for (int k = 0; k < count; ++k, ++systems) {
            SCOPED_TRACE(::testing::Message() << spins << " spins, system " << k);
            const Matrix<double> p = randomSystem(rng, spins);
            const Matrix<double> h = hamiltonian(p);
            if (!expectTrustworthyEigensystem(h)) continue;
            const std::vector<Transition> all = transitions(h, operators(spins).fplus);
            expectAmplitudesSumToTrace(all, operators(spins).fplus, spins);

            double lines = 0.0;
            if (!expectedLineSum(all, spins, acq, lines)) continue;
            List<double> y;
            tessaly::simulate_spectrum(y, p, acq);
            double integral = 0.0;
            for (double v : y) integral += v;
            const double expected = lines * lineArea(acq);
            EXPECT_NEAR(integral, expected, kSumTol * std::max(expected, 1.0));
            ++checkedIntegrals;
        }
    }
    // Only the rare system with a line across an edge may go unchecked.
    EXPECT_GE(checkedIntegrals, systems * 9 / 10);
}

// Corner cases on purpose: heavy degeneracy (uncoupled spins at one shift)
// next to strong coupling, where eigenvalue clusters meet at zero.
struct CornerCase {
    const char* name;
    int spins;
    std::vector<double> shifts;                  // ppm
    std::vector<std::vector<double>> couplings;  // Hz, [i][j] for j < i
};

TEST(NumericalTrustTest, DegenerateSystems) {
    const CornerCase cases[] = {
        {"7 spins at one shift, two strong couplings", 7, {0, 0, 0, 0, 0, 0, 0}, {{}, {99.99}, {100.0}}},
        {"7 spins at one shift, equal couplings", 7, {1, 1, 1, 1, 1, 1, 1}, {{}, {7}, {7, 7}, {7, 7, 7}}},
        {"5 equal spins, no coupling", 5, {3, 3, 3, 3, 3}, {}},
        {"AB with shift difference equal to J", 2, {2.0, 2.02}, {{}, {10.0}}},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix<double> p(c.spins, c.spins + 1, 0.0);
        for (int i = 0; i < c.spins; ++i) {
            p(i, 0) = c.shifts[i];
            for (unsigned j = 0; i < int(c.couplings.size()) && j < c.couplings[i].size(); ++j)
                p(i, j + 1) = c.couplings[i][j];
        }
        const Matrix<double> h = hamiltonian(p);
        if (!expectTrustworthyEigensystem(h)) continue;
        expectAmplitudesSumToTrace(transitions(h, operators(c.spins).fplus), operators(c.spins).fplus,
                                   c.spins);
    }
}

}  // namespace
}  // namespace quorvex
