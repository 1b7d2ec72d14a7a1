/*
 * Does the bookkeeping of the product basis: checking permutations, building the spin list, and
 * converting between a product state's index and its per-spin digits. get_states and from_states
 * are inverse conversions; permute_state runs them on either side of Permutation::apply, and
 * permutation_vectorH repeats that for the whole basis. Dimensions are recomputed from the spin
 * list, so a change made by isotope shows at the next call.
 */
#include "quorvex/spin/spin_system.h"

#include "quorvex/base/replicator.h"
#include "quorvex/base/small_list.h"

namespace quorvex {

namespace {
void check_permutation(const BaseList<unsigned>& indices) {
    const unsigned n = indices.size();
    SmallList<char, 96> seen(static_cast<int>(n));
    for (unsigned k = 0; k < n; ++k) seen[k] = 0;
    for (unsigned k = 0; k < n; ++k) {
        const unsigned target = indices[k];
        // The range test must come first, since target then indexes seen. With n entries below n
        // and no repeats, each position occurs exactly once: {2,0,1} passes, {0,0,1} fails at its
        // second entry.
        if (target >= n || seen[target]) throw Failed("Invalid permutation vector");
        seen[target] = 1;
    }
}

List<unsigned> digits_to_indices(const char* digits) {
    List<unsigned> indices;
    for (const char* c = digits; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') throw InvalidParameter("Permutation()");
        indices.push_back(static_cast<unsigned>(*c - '0'));
    }
    return indices;
}

// An empty list cannot be allocated, so zero spins is the empty list itself.
List<spin> uniform_spins(int count, const char* label) {
    // The label is looked up before the count is tested, so an unknown name throws even for zero
    // spins.
    const spin nucleus(labeltonuc(label));
    if (count == 0) return List<spin>();
    return List<spin>(count, nucleus);
}
}  // namespace

Permutation::Permutation(const BaseList<unsigned>& indices) : indices_(indices) {
    check_permutation(indices_);
}

Permutation::Permutation(const char* digits) : indices_(digits_to_indices(digits)) {
    check_permutation(indices_);
}

basespin_system::basespin_system(int count, const char* label) : List<spin>(uniform_spins(count, label)) {}

basespin_system::basespin_system(const basespin_system& other, unsigned copies)
    : List<spin>(replicator<spin>(other.spins(), copies)) {}

const spin& basespin_system::spin_at(unsigned k) const {
    if (k >= size()) throw BadIndex("Bad spin index", static_cast<long>(k), size());
    return (*this)[k];
}

unsigned basespin_system::dim_range(unsigned from, unsigned to) const {
    if (to < from) throw BadIndex("basespin_system::dim_range");
    unsigned dim = 1;
    for (unsigned k = from; k < to; ++k) dim *= spin_at(k).states();
    return dim;
}

unsigned basespin_system::rows() const {
    return dim_range(0, spin_count());
}

void basespin_system::get_states(unsigned index, BaseList<unsigned>& dest) const {
    if (dest.size() != spin_count()) throw Mismatch("get_states");
    // The last spin is the least significant digit, so digits come off from the end. With 2, 3 and
    // 2 states, index 9 gives 9%2 = 1, then 4%3 = 1, then 1%2 = 1.
    for (unsigned k = spin_count(); k-- > 0;) {
        const unsigned d = spin_at(k).states();
        dest[k] = index % d;
        index /= d;
    }
}

unsigned basespin_system::from_states(const BaseList<unsigned>& states) const {
    if (states.size() != spin_count()) throw Mismatch("from_states");
    unsigned index = 0;
    // Horner's scheme, most significant spin first: digits 1,1,1 with 2, 3 and 2 states build up
    // 1, 4, 9.
    for (unsigned k = 0; k < spin_count(); ++k) index = index * spin_at(k).states() + states[k];
    return index;
}

void basespin_system::permutation_vectorH(BaseList<unsigned>& dest, const Permutation& permutation) const {
    if (!is_diagonal_block()) throw Failed("permutation_vectorH: bra and ket spaces differ");
    const unsigned dim = rows();
    if (dest.size() != dim) throw Mismatch("permutation_vectorH");
    for (unsigned n = dim; n-- > 0;) dest[n] = permute_state(n, permutation);
}

void basespin_system::isotope(unsigned k, unsigned nucleus) {
    // Called only for its bounds check; the result is dropped.
    spin_at(k);
    (*this)[k] = spin(nucleus);
}

bool spin_system::all_spin_half() const {
    for (unsigned k = 0; k < spin_count(); ++k)
        if (spin_at(k).states() != 2) return false;
    return true;
}

unsigned spin_system::permute_state(unsigned index, const Permutation& permutation) const {
    const int n = static_cast<int>(spin_count());
    SmallList<unsigned, 192> states(n);
    // A second buffer is needed because a non-identity apply refuses to work in place. For three
    // spin-1/2, index 1 has digits 0,0,1; the permutation {2,0,1} makes them 1,0,0, which is index
    // 4.
    SmallList<unsigned, 192> permuted(n);
    BaseList<unsigned> states_view = states.view();
    BaseList<unsigned> permuted_view = permuted.view();
    get_states(index, states_view);
    permutation.apply(permuted_view, states_view);
    return from_states(permuted_view);
}

}  // namespace quorvex
