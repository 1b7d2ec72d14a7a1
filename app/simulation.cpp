/*
 * Turns a matrix of shifts and couplings into a sampled spectrum. Spin operators are kept between
 * runs; scaled by the parameters they sum to a real Hamiltonian, which the library diagonalises.
 * The transitions found are cut at a threshold, normalised and stamped as Lorentzian lines into
 * the intensity list. The operators must belong to the same spin count as the parameter matrix,
 * because both are indexed by it.
 */
#include "app/simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/linestamper.h"
#include "app/transitions.h"
#include "quorvex/quorvex.h"

namespace tessaly {

using quorvex::complex;
using quorvex::List;
using quorvex::Matrix;

namespace {

// Drops the imaginary parts, which are zero for I_i·I_j in the product basis. Both matrices have
// one shape, so a flat index k addresses the same element in each.
Matrix<double> real_part(const Matrix<complex>& m) {
    Matrix<double> re;
    re.create(static_cast<int>(m.rows()), static_cast<int>(m.cols()));
    const complex* src = m.vector();
    double* dest = re.vector();
    for (unsigned k = 0; k < m.size(); ++k) dest[k] = src[k].re;
    return re;
}

}  // namespace

void build_spin_operators(SpinOperators& cache, int n) {
    // Checked before the cache is touched, so a bad count leaves the previous operators usable.
    if (n <= 0) throw quorvex::InvalidParameter("Matrix<T>::create: rows/cols cannot be <=0");
    const quorvex::spin_system sys(n, "1H");
    cache.spins = 0;  // a build that fails half-way must not pass for a valid cache
    // Row-major grid of which only j < i is filled: for n = 3 the pair (2, 1) sits at 2 * 3 + 1 =
    // 7.
    cache.couplings.resize(n * n);
    cache.zeeman.resize(n);
    cache.fplus = quorvex::total_spinop(sys, quorvex::labeltonuc("1H"), '+');
    for (int i = 0; i < n; ++i) {
        cache.zeeman[i] = quorvex::spin_zdiagonal(sys, i);
        for (int j = 0; j < i; ++j)
            cache.couplings[i * n + j] = real_part(quorvex::isotropic_coupling_op(sys, i, j));
    }
    cache.spins = static_cast<unsigned>(n);
}

const SpinOperators& spin_operators(int spins) {
    // Process-wide: the operators of N protons depend on N alone.
    static SpinOperators cache;
    // The test for spins <= 0 matters for 0: an unbuilt cache also has spins == 0 and would
    // otherwise be returned as a match instead of throwing.
    if (static_cast<unsigned>(spins) != cache.spins || spins <= 0) build_spin_operators(cache, spins);
    return cache;
}

void assemble_hamiltonian(Matrix<double>& h, const Matrix<double>& parameters, double frequency,
                          const SpinOperators& cache) {
    const int n = static_cast<int>(parameters.rows());
    if (cache.spins != static_cast<unsigned>(n)) throw quorvex::Mismatch("add_ip<N,N>");
    List<double> zeeman;
    for (int i = 0; i < n; ++i) {
        // ppm times MHz gives Hz: a shift of 2 ppm at 500 MHz contributes 1000 Hz times the Iz
        // diagonal.
        quorvex::assign_scaled(zeeman, frequency * parameters(i, 0), cache.zeeman[i]);
        if (!h.defined()) h.create(static_cast<int>(zeeman.size()), static_cast<int>(zeeman.size()), 0.0);
        quorvex::add_to_diagonal(h, zeeman);
        for (int j = 0; j < i; ++j) {
            // Column 0 holds the shift, so J(i, j) is found one column further right.
            const double coupling = parameters(i, j + 1);
            if (coupling == 0.0) continue;  // adds nothing
            const Matrix<double>& op = cache.couplings[i * n + j];
            if (op.rows() != h.rows() || op.cols() != h.cols()) throw quorvex::Mismatch("add_ip<N,N>");
            quorvex::mla(h, coupling, op);
        }
    }
}

// Index 0 is the line's centre with height 1, and one side is enough because the shape is
// symmetric. Half height falls where i * resolution equals lineWidth / 2.
void fill_lorentzian(List<double>& lineshape, double lineWidth, double resolution) {
    for (unsigned i = 0; i < lineshape.size(); ++i)
        lineshape[i] = lorentzian_height(i, resolution, lineWidth);
}

void fill_abscissa(List<double>& xvector, int np, double step) {
    xvector.create(np, 0.0);
    for (int k = 0; k < np; ++k) xvector[k] = k * step;
}

std::int64_t line_length(const Acquisition& acq) {
    // Ten line widths to each side. A line narrower than one point still gets
    // its centre sample; the count is kept whole (no 32-bit wrap), since only
    // the samples inside the spectrum are ever computed.
    const double n = std::trunc(10.0 * acq.lineWidth / acq.resolution());
    // Written as a negation so that NaN also ends up at 1. With the default settings, 10 Hz over
    // about 0.0916 Hz per point gives 109.
    if (!(n >= 1.0)) return 1;
    // Capped below the 64-bit maximum of about 9.2e18, since converting a larger or infinite
    // double would be undefined.
    return n < 4e18 ? static_cast<std::int64_t>(n) : static_cast<std::int64_t>(4e18);
}

void stamp_spectrum(List<double>& yvector, quorvex::SpectrumIterator<double>& transitions, int spins,
                    const Acquisition& acq) {
    yvector.create(acq.np, 0.0);
    quorvex::Histogram<double> histogram(yvector, acq.swHz);
    const std::int64_t length = line_length(acq);
    // The stored shape never outgrows the spectrum; farther samples are computed as needed.
    List<double> lineshape(static_cast<int>(std::min<std::int64_t>(length, acq.np + 2)), 0.0);
    fill_lorentzian(lineshape, acq.lineWidth, acq.resolution());

    LineStamper stamper(histogram, yvector, lineshape, length, acq.resolution(), acq.lineWidth);
    const double scale = std::pow(2.0, spins);
    std::vector<StampedLine> lines;
    double amplitude = 0.0, f = 0.0;
    // The cut applies to the raw amplitude, before the division by 2^spins, so it selects the same
    // lines as enumerate_transitions.
    while (transitions.next(amplitude, f))
        if (amplitude > kAmplitudeThreshold) lines.push_back({amplitude / scale, f});
    stamper.stamp_all(lines);
}

void simulate_spectrum(List<double>& yvector, const Matrix<double>& parameters, const Acquisition& acq) {
    const int n = static_cast<int>(parameters.rows());
    const SpinOperators& cache = spin_operators(n);
    Matrix<double> h;
    assemble_hamiltonian(h, parameters, acq.frequency, cache);
    quorvex::StaticSpectrumED spectrum;
    spectrum.set_H(h);
    spectrum.observe(cache.fplus);
    stamp_spectrum(yvector, spectrum, n, acq);
}

}  // namespace tessaly
