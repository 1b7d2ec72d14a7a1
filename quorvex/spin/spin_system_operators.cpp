// The embedding of single-spin operators into the full space and the
// multiply-add builders of spin_system.
#include "quorvex/base/kronecker.h"
#include "quorvex/base/list_ops.h"
#include "quorvex/base/products.h"
#include "quorvex/base/small_list.h"
#include "quorvex/spin/spin_operators.h"
#include "quorvex/spin/spin_system.h"

namespace quorvex {

namespace {
// Operator letters are ASCII; std::tolower would consult the locale.
inline char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The comparison is exact, with no tolerance, so small but nonzero elements are still written by
// expandop.
inline bool exactly_zero(const complex& z) {
    return z.re == 0.0 && z.im == 0.0;
}

// dest += term, where an undefined dest takes term's storage over.
void add_into(Matrix<complex>& dest, Matrix<complex>& term) {
    // The undefined case empties term, so callers hand in a local matrix they do not read again.
    if (dest.defined())
        dest += term;
    else
        dest = std::move(term);
}
}  // namespace

void basespin_system::expandop(Matrix<complex>& dest, unsigned k, const Matrix<complex>& op) const {
    if (!op.issquare()) throw NotSquare("basespin_system::expandop");
    const unsigned d = spin_at(k).states();
    if (op.rows() != d) throw Mismatch("basespin_system::expandop");
    const unsigned before = dim_range(0, k);
    const unsigned after = dim_range(k + 1, spin_count());
    // The other spins contribute no extra dimension here, so the operator already spans the full
    // space.
    if (before == 1 && after == 1) {
        dest = op;
        return;
    }
    // 1_before ⊗ op ⊗ 1_after written in one pass instead of two Kronecker
    // products; built aside because op may be dest itself.
    const unsigned dim = before * d * after;
    Matrix<complex> full(static_cast<int>(dim), static_cast<int>(dim), complex());
    for (unsigned b = 0; b < before; ++b)
        for (unsigned i = 0; i < d; ++i)
            for (unsigned j = 0; j < d; ++j) {
                const complex v = op(i, j);
                if (exactly_zero(v)) continue;
                // Each element of op is repeated down a diagonal run of length after. With before
                // = d = after = 2, element (0,1) in block b = 1 starts at row 4, column 6, and
                // fills (4,6) and (5,7). Skipped zeros are already present in full.
                const unsigned row = (b * d + i) * after, col = (b * d + j) * after;
                for (unsigned n = 0; n < after; ++n) full(row + n, col + n) = v;
            }
    dest = std::move(full);
}

void basespin_system::mla_expandop(BaseList<double>& dest, unsigned k, const BaseList<double>& diag) const {
    const unsigned d = spin_at(k).states();
    if (diag.size() != d || dest.size() != rows()) throw Mismatch("basespin_system::mla_expandop");
    const unsigned before = dim_range(0, k);
    const unsigned after = dim_range(k + 1, spin_count());
    // Index (b·d + m)·after + n runs through dest in storage order.
    double* out = dest.vector();
    // The loops advance out before·d·after times, which is rows(), the size dest was checked
    // against. For the first of two spin-1/2, diag {0.5, -0.5} adds 0.5, 0.5, -0.5, -0.5.
    for (unsigned b = 0; b < before; ++b)
        for (unsigned m = 0; m < d; ++m) {
            const double v = diag[m];
            for (unsigned n = 0; n < after; ++n) *out++ += v;
        }
}

void spin_system::mla_I(Matrix<complex>& dest, double coeff, const BaseList<char>& ops) const {
    if (ops.size() != spin_count()) throw Mismatch("mla_I");
    // One Kronecker product per non-identity spin plus one per run of
    // identities; the coefficient rides on the first non-identity factor,
    // the smallest matrix it can scale.
    Matrix<complex> product, factor;
    // Dimension of the identity run not yet multiplied into product. For four spin-1/2 and the
    // operators i, x, i, i it is 2 when x is reached, returns to 1, then grows to 4 and is used
    // after the loop, giving dimension 2·2·4 = 16.
    int pending = 1;
    bool scaled = false;
    for (unsigned k = 0; k < spin_count(); ++k) {
        const int d = static_cast<int>(spin_at(k).states());
        if (lower(ops[k]) == 'i') {
            pending *= d;
            continue;
        }
        if (pending > 1) product = kronecker(product, pending);
        spinop(factor, d, ops[k], scaled ? 1.0 : coeff);
        product = kronecker(product, factor);
        pending = 1;
        scaled = true;
    }
    // Only identities: 1_pending, or the 1x1 identity when there are no spins.
    if (pending > 1 || !product.defined()) product = kronecker(product, pending);
    // No spinop call has received the coefficient if every factor was an identity.
    if (!scaled) product *= coeff;
    // dest is first written here, so an operator refused by spinop leaves it unchanged.
    add_into(dest, product);
}

void spin_system::mla_I(Matrix<complex>& dest, double coeff, unsigned k, char op) const {
    const int d = static_cast<int>(spin_at(k).states());
    if (op != 'z') {
        Matrix<complex> single, full;
        spinop(single, d, op, coeff);
        // single already carries coeff, so the expanded matrix is added without further scaling.
        expandop(full, k, single);
        add_into(dest, full);
        return;
    }
    // Iz is diagonal in the product basis: no Kronecker products needed.
    List<double> diag(static_cast<int>(rows()), 0.0);
    mla_zdiag(diag, coeff, k);
    if (!dest.defined()) {
        dest = diagonal_matrix(diag);
        return;
    }
    // The loop below writes single elements and would not notice a wrong shape, so the test is
    // made here, with the same message as the other forms report.
    if (dest.rows() != rows() || dest.cols() != cols()) throw Mismatch("add_ip<N,N>");
    for (unsigned s = 0; s < diag.size(); ++s) dest(s, s).re += diag[s];
}

void spin_system::mla_I(Matrix<complex>& dest, double coeff, unsigned spin1, char op1, unsigned spin2,
                        char op2) const {
    const unsigned n = spin_count();
    // The per-spin character list used below has room for one operator per spin, so two on the
    // same spin become the ordered product op1·op2 instead.
    if (spin1 == spin2) {
        if (spin1 >= n) throw BadIndex("mla_I");
        char pair[2] = {op1, op2};
        mla_I(dest, coeff, spin1, BaseList<char>(2, pair));
        return;
    }
    if (spin1 >= n || spin2 >= n) throw BadIndex("mla_I: bad spin");
    SmallList<char, 96> ops(static_cast<int>(n));
    for (unsigned k = 0; k < n; ++k) ops[k] = 'i';
    ops[spin1] = op1;
    ops[spin2] = op2;
    mla_I(dest, coeff, ops.view());
}

void spin_system::mla_I(Matrix<complex>& dest, double coeff, unsigned k, const BaseList<char>& ops) const {
    const int d = static_cast<int>(spin_at(k).states());
    Matrix<complex> product, factor, scratch;
    for (const char c : ops) {
        const char op = lower(c);
        if (op == 'i') continue;
        // Factors are built with coefficient 1 and coeff is applied once at the end; scaling each
        // factor would raise it to the number of factors.
        spinop(factor, d, op, 1.0);
        if (!product.defined()) {
            product.swap(factor);
            continue;
        }
        // Factors multiply from left to right, so order matters: '+' then '-' on a spin-1/2 gives
        // the projection 'a', the reverse order gives 'b'.
        multiply(scratch, product, factor);
        product.swap(scratch);
    }
    Matrix<complex> full;
    // product is still undefined when ops is empty or holds only identities; the result is then
    // the identity of the full space, with no expansion needed.
    if (product.defined())
        expandop(full, k, product);
    else
        full.identity(static_cast<int>(rows()));
    if (dest.defined()) {
        mla(dest, coeff, full);
        return;
    }
    full *= coeff;
    dest = std::move(full);
}

void spin_system::mla_zdiag(BaseList<double>& dest, double coeff, unsigned k) const {
    List<double> z;
    // The coefficient goes into the short single-spin diagonal, so mla_expandop has only additions
    // to do.
    zspinop(z, static_cast<int>(spin_at(k).states()), coeff);
    mla_expandop(dest, k, z);
}

void spin_system::mla_zzdiag(BaseList<double>& dest, double coeff, unsigned spin1, unsigned spin2) const {
    const int d1 = static_cast<int>(spin_at(spin1).states());
    const int d2 = static_cast<int>(spin_at(spin2).states());
    const int dim = static_cast<int>(rows());
    List<double> z;
    zspinop(z, d1, 1.0);
    List<double> product(dim, 0.0);
    mla_expandop(product, spin1, z);
    if (spin1 == spin2) {
        // Both factors are the same diagonal, so squaring it saves a second expansion.
        product *= product;
    } else {
        // The single-spin diagonal depends only on the state count, so z is reused when both spins
        // have the same number of states. For two spin-1/2 the diagonals 0.5, 0.5, -0.5, -0.5 and
        // 0.5, -0.5, 0.5, -0.5 multiply to 0.25, -0.25, -0.25, 0.25.
        if (d2 != d1) zspinop(z, d2, 1.0);
        List<double> other(dim, 0.0);
        mla_expandop(other, spin2, z);
        product *= other;
    }
    // Both diagonals were built unscaled, so coeff enters exactly once.
    mla(dest, coeff, product);
}

}  // namespace quorvex
