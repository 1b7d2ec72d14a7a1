/*
 * Assembles the Hamiltonian as a sum of fixed operators scaled by shifts and couplings. The
 * operators depend on the spin count alone, so they are built once and reused while just the scale
 * factors change. The build must complete for the same count before assembly reads the grid.
 */
#include "simulation/hamiltonian.h"

#include "quorvex/quorvex.h"

namespace tessaly {

using quorvex::complex;
using quorvex::List;
using quorvex::Matrix;

namespace {

// Dropping the imaginary part loses nothing for the isotropic coupling, whose matrix is real in
// the product basis.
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
    // Checked before the cache is touched, so a bad count leaves the earlier operators usable.
    if (n <= 0) throw quorvex::InvalidParameter("Matrix<T>::create: rows/cols cannot be <=0");
    const quorvex::spin_system sys(n, "1H");
    cache.spins = 0;  // a build that fails half-way must not pass for a valid cache
    cache.couplings.resize(n * n);
    cache.zeeman.resize(n);
    cache.fplus = quorvex::total_spinop(sys, quorvex::labeltonuc("1H"), '+');
    for (int i = 0; i < n; ++i) {
        cache.zeeman[i] = quorvex::spin_zdiagonal(sys, i);
        // Only slots below the diagonal are filled: for three spins these are 3, 6 and 7 of the
        // nine.
        for (int j = 0; j < i; ++j)
            cache.couplings[i * n + j] = real_part(quorvex::isotropic_coupling_op(sys, i, j));
    }
    cache.spins = static_cast<unsigned>(n);
}

const SpinOperators& spin_operators(int spins) {
    // Process-wide: the operators of N protons depend on N alone.
    static SpinOperators cache;
    // A count of 0 would match a cache not yet built, so it is sent to the builder, which throws.
    if (static_cast<unsigned>(spins) != cache.spins || spins <= 0) build_spin_operators(cache, spins);
    return cache;
}

void assemble_hamiltonian(Matrix<double>& h, const Matrix<double>& parameters, double frequency,
                          const SpinOperators& cache) {
    const int n = static_cast<int>(parameters.rows());
    if (cache.spins != static_cast<unsigned>(n)) throw quorvex::Mismatch("add_ip<N,N>");
    List<double> zeeman;
    for (int i = 0; i < n; ++i) {
        quorvex::assign_scaled(zeeman, frequency * parameters(i, 0), cache.zeeman[i]);
        // The first spin's diagonal sets the size, 8 by 8 for three spins, and later terms add to
        // the zeroed matrix.
        if (!h.defined()) h.create(static_cast<int>(zeeman.size()), static_cast<int>(zeeman.size()), 0.0);
        quorvex::add_to_diagonal(h, zeeman);
        for (int j = 0; j < i; ++j) {
            // Column 0 holds the shift, so the coupling of spins 2 and 1 is read from row 2,
            // column 2.
            const double coupling = parameters(i, j + 1);
            if (coupling == 0.0) continue;  // adds nothing
            const Matrix<double>& op = cache.couplings[i * n + j];
            if (op.rows() != h.rows() || op.cols() != h.cols()) throw quorvex::Mismatch("add_ip<N,N>");
            quorvex::mla(h, coupling, op);
        }
    }
}

}  // namespace tessaly
