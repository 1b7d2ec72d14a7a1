// Spin systems: an ordered list of spins and the product basis of their
// state spaces, in which every spin operator and Hamiltonian is built.
//
// Basis numbering. Spin k has d_k = spin_at(k).states() states m = 0 .. d_k-1
// with z component I - m (state 0 highest: α before β). Product state
// s = Σ_k m_k·P_k with P_k = Π_{l>k} d_l: spin 0 is the most significant
// digit, so the numbering is that of the Kronecker product in spin order.
#ifndef QUORVEX_SPIN_SPIN_SYSTEM_H
#define QUORVEX_SPIN_SPIN_SYSTEM_H

#include "quorvex/base/complex.h"
#include "quorvex/base/list.h"
#include "quorvex/base/matrix.h"
#include "quorvex/spin/nucleus.h"

namespace quorvex {

// A permutation of spin positions: entry k names the spin whose value goes to
// position k. The empty permutation is the identity.
class Permutation {
  public:
    Permutation() = default;
    // Throws Failed "Invalid permutation vector" unless every entry is below
    // the length and none repeats.
    explicit Permutation(const BaseList<unsigned>& indices);
    // Character i gives entry i, so at most ten positions. Throws
    // InvalidParameter "Permutation()" for a character that is not a decimal
    // digit, then as the list form.
    explicit Permutation(const char* digits);

    bool is_identity() const { return indices_.empty(); }
    const BaseList<unsigned>& indices() const { return indices_; }

    // dest[k] = src[perm[k]]; the identity assigns src to dest. Throws
    // Undefined "Permutation::apply" for an empty src, Mismatch
    // "Permutation::apply" when a non-identity permutation's length differs
    // from dest's or src's, Mismatch "BaseList::=" when the identity meets
    // lists of different lengths, and ArgumentClash "Permutation::apply" when
    // a non-identity permutation would read items it has already written.
    template <class T>
    void apply(BaseList<T>& dest, const BaseList<T>& src) const;

  private:
    List<unsigned> indices_;
};

class spin_system;

// The abstract interface of a spin system. The spin list is a non-public
// base: callers reach it only through spin_at() and the operations below.
// A failing operation changes nothing.
class basespin_system : protected List<spin> {
  public:
    // `count` spins of the nucleus labelled `label`; count 0 gives an empty
    // system of dimension 1. Throws InvalidParameter "labeltonuc: unknown
    // nucleus name", and the list-creation error for a negative count.
    basespin_system(int count, const char* label);
    basespin_system(const basespin_system&) = default;
    // The spins of `other` repeated `copies` times, in order. Throws
    // InvalidParameter "replicator: zero count" for copies 0.
    basespin_system(const basespin_system& other, unsigned copies);
    // Systems are polymorphic: copy them by construction or clone().
    basespin_system& operator=(const basespin_system&) = delete;

    virtual ~basespin_system() = default;
    // Heap copies, owned (and deleted) by the caller.
    virtual basespin_system* clone() const = 0;
    virtual spin_system* clone(unsigned copies) const = 0;
    // True when every spin has two states (also for an empty system).
    virtual bool all_spin_half() const = 0;
    // The dimension Π_k d_k, recomputed on every call.
    virtual unsigned rows() const;
    virtual unsigned cols() const { return rows(); }
    // The bra and ket spaces are the same space.
    virtual bool is_diagonal_block() const { return true; }
    // dest[n] = permute_state(n, permutation) for every product state n.
    // Throws Failed for a system that is not a diagonal block, then Mismatch
    // "permutation_vectorH" unless dest has rows() entries.
    virtual void permutation_vectorH(BaseList<unsigned>& dest, const Permutation& permutation) const;

    // dest += coeff·⊗_k op_k with one operator character per spin (`i` or `I`
    // for the identity). Throws Mismatch "mla_I" unless ops has spin_count()
    // characters. An undefined dest is assigned; a defined one must be
    // rows() x cols() (Mismatch "add_ip<N,N>").
    virtual void mla_I(Matrix<complex>& dest, double coeff, const BaseList<char>& ops) const = 0;
    // dest += coeff·op(spin) embedded in the full space.
    virtual void mla_I(Matrix<complex>& dest, double coeff, unsigned spin, char op) const = 0;
    // dest += coeff·op1(spin1)·op2(spin2). Throws BadIndex "mla_I" for equal
    // positions beyond the last spin, BadIndex "mla_I: bad spin" for
    // different positions of which one is beyond the last spin.
    virtual void mla_I(Matrix<complex>& dest, double coeff, unsigned spin1, char op1, unsigned spin2,
                       char op2) const = 0;
    // dest += coeff·(ops[0]·ops[1]···)(spin), characters lower-cased first.
    // A defined dest must be rows() x cols() (Mismatch "Mla<N,0,N>").
    virtual void mla_I(Matrix<complex>& dest, double coeff, unsigned spin,
                       const BaseList<char>& ops) const = 0;
    // The product state whose spin k is in the state that spin perm[k] has
    // in state `index`.
    virtual unsigned permute_state(unsigned index, const Permutation& permutation) const = 0;
    // dest += coeff·diag(Iz(spin)); dest must have rows() entries (Mismatch
    // "basespin_system::mla_expandop").
    virtual void mla_zdiag(BaseList<double>& dest, double coeff, unsigned spin) const = 0;
    // dest += coeff·diag(Iz(spin1)·Iz(spin2)); Mismatch "Cannot resize
    // BaseList<T>" for an empty dest, Mismatch "Mla<N,0,N>" for a wrong size.
    virtual void mla_zzdiag(BaseList<double>& dest, double coeff, unsigned spin1, unsigned spin2) const = 0;
    // The spin at position `spin` now names nucleus `nucleus`. Throws the
    // "Bad spin index" error, then InvalidParameter "Bad nucleus number".
    virtual void isotope(unsigned spin, unsigned nucleus);

    unsigned spin_count() const { return size(); }
    // Every read of a spin by position goes through here. Throws BadIndex
    // "Bad spin index" with k and spin_count() unless k < spin_count().
    const spin& spin_at(unsigned k) const;
    // Π d_k for from <= k < to; 1 for an empty range. Throws BadIndex
    // "basespin_system::dim_range" when to < from.
    unsigned dim_range(unsigned from, unsigned to) const;
    // dest[k] = m_k of product state `index`, taken modulo rows(). Throws
    // Mismatch "get_states" unless dest has spin_count() entries.
    void get_states(unsigned index, BaseList<unsigned>& dest) const;
    // Σ_k states[k]·P_k; entries are not compared with the state counts.
    // Throws Mismatch "from_states" unless states has spin_count() entries.
    unsigned from_states(const BaseList<unsigned>& states) const;

    // dest := 1_before ⊗ op ⊗ 1_after for spin k, before = dim_range(0, k),
    // after = dim_range(k+1, spin_count()). Throws Undefined "issquare" for an
    // undefined op, NotSquare "basespin_system::expandop" for a non-square
    // op, Mismatch "basespin_system::expandop" unless op is d_k x d_k.
    void expandop(Matrix<complex>& dest, unsigned k, const Matrix<complex>& op) const;
    // dest[(b·d_k + m)·after + n] += diag[m] for all b, m, n: the single-spin
    // diagonal of spin k added into the full-space diagonal. Throws Mismatch
    // "basespin_system::mla_expandop" unless diag has d_k and dest rows() entries.
    void mla_expandop(BaseList<double>& dest, unsigned k, const BaseList<double>& diag) const;

  private:
    const List<spin>& spins() const { return *this; }
};

// The one concrete spin system; every operation of the interface above.
class spin_system : public basespin_system {
  public:
    spin_system(int count, const char* label) : basespin_system(count, label) {}
    spin_system(const spin_system&) = default;
    spin_system(const basespin_system& other, unsigned copies) : basespin_system(other, copies) {}

    spin_system* clone() const override { return new spin_system(*this); }
    spin_system* clone(unsigned copies) const override { return new spin_system(*this, copies); }
    bool all_spin_half() const override;

    void mla_I(Matrix<complex>& dest, double coeff, const BaseList<char>& ops) const override;
    void mla_I(Matrix<complex>& dest, double coeff, unsigned spin, char op) const override;
    void mla_I(Matrix<complex>& dest, double coeff, unsigned spin1, char op1, unsigned spin2,
               char op2) const override;
    void mla_I(Matrix<complex>& dest, double coeff, unsigned spin, const BaseList<char>& ops) const override;
    unsigned permute_state(unsigned index, const Permutation& permutation) const override;
    void mla_zdiag(BaseList<double>& dest, double coeff, unsigned spin) const override;
    void mla_zzdiag(BaseList<double>& dest, double coeff, unsigned spin1, unsigned spin2) const override;
};

template <class T>
void Permutation::apply(BaseList<T>& dest, const BaseList<T>& src) const {
    if (src.empty()) throw Undefined("Permutation::apply");
    if (is_identity()) {
        dest = src;
        return;
    }
    const unsigned n = indices_.size();
    if (dest.size() != n || src.size() != n) throw Mismatch("Permutation::apply");
    if (dest.vector() == src.vector()) throw ArgumentClash("Permutation::apply");
    for (unsigned k = 0; k < n; ++k) dest[k] = src[indices_[k]];
}

}  // namespace quorvex

#endif
