// Transitions of a static (non-spinning) sample from the eigen decomposition
// of its Hamiltonian.
//
// For a block of a detection operator D between a row (bra) space and a
// column (ket) space, each with its own eigenbasis, the transition from row
// eigenstate i to column eigenstate j has amplitude |<i|D|j>|² and frequency
// λ_row(i) − λ_column(j). StaticSpectrumED computes all amplitudes at once
// and hands the non-zero ones out one by one, column by column and down each
// column: (0,0), (1,0), ... (rows−1,0), (0,1), ...
//
// Typical use: set_H(H); observe(D); while (next(a, f)) ...
#ifndef QUORVEX_SPECTRUM_STATIC_SPECTRUM_H
#define QUORVEX_SPECTRUM_STATIC_SPECTRUM_H

#include "quorvex/base/base_list.h"
#include "quorvex/base/complex.h"
#include "quorvex/base/matrix.h"
#include "quorvex/spectrum/inhomo_stash.h"

namespace quorvex {

// A source of (amplitude, frequency) pairs.
template <class T>
class SpectrumIterator {
  public:
    virtual ~SpectrumIterator() = default;
    // The next transition; false when none is left.
    virtual bool next(T& amplitude, double& frequency) = 0;
};

// Two stores and which of them describes the row and the column space. When
// row_first equals column_first both spaces share one store: the block is
// diagonal.
template <class Stash>
class SwapStore {
  public:
    Stash first;
    Stash second;
    bool row_first = true;
    bool column_first = false;
    bool altered = false;  // the stores changed since the last reset

    Stash& row_store() { return row_first ? first : second; }
    const Stash& row_store() const { return row_first ? first : second; }
    Stash& column_store() { return column_first ? first : second; }
    const Stash& column_store() const { return column_first ? first : second; }
    bool diagonal_block() const { return row_first == column_first; }
};

// Where an enumeration over a rows x cols matrix stands.
struct TransitionPosition {
    int rows = 0;
    int cols = 0;
    int row = 0;
    int col = 0;
    bool finished = true;

    // Moves down the column, then to the top of the next one; false (and
    // finished) once the last element has been passed.
    bool advance() {
        if (row + 1 < rows) {
            ++row;
            return true;
        }
        row = 0;
        if (++col == cols) {
            finished = true;
            return false;
        }
        return true;
    }
};

// The stores plus the enumeration state. Transitions are reported only when
// window_min < frequency < window_max, shifted by −larmor; with
// window_min == window_max (the default) every frequency passes unshifted.
class StaticBase_ : public SwapStore<InhomoStash> {
  public:
    TransitionPosition position;
    BaseList<double> row_frequencies;     // view of the row store's frequencies
    BaseList<double> column_frequencies;  // view of the column store's frequencies
    double larmor = 0.0;
    double window_min = 0.0;
    double window_max = 0.0;

    // Restarts the enumeration at (0, 0) over the present stores; with a
    // store that has neither frequencies nor propagators there is nothing to
    // enumerate. Clears `altered`. Throws Undefined "Matrix<T>::row" for a
    // store that has propagators but no frequencies.
    void reset();
};

class StaticSpectrumED : public StaticBase_, public SpectrumIterator<double> {
  public:
    // amplitudes(i, j): transition from row state i to column state j.
    Matrix<double> amplitudes;

    // Makes H (real symmetric) the Hamiltonian of the diagonal block; an
    // enumeration under way then fails until observe or reset. Raises what
    // InhomoStash::set_H raises.
    void set_H(const Matrix<double>& H);

    // amplitudes := |R′·D·C|² element by element (unitary_isimtrans), then
    // restarts the enumeration. In the diagonal block every <k|D|k> has
    // frequency 0, so their sum (the trace) is reported once, at (0, 0).
    // Throws what unitary_isimtrans and reset throw, and Undefined
    // "issquare" / NotSquare "trace" for an undefined or non-square
    // transformed D in the diagonal block.
    void observe(const Matrix<complex>& D);

    // As StaticBase_::reset; an amplitude matrix that does not cover the
    // stores' dimensions (none observed yet) leaves nothing to enumerate.
    void reset();

    // The next transition with a non-zero amplitude inside the window.
    // Throws Failed "Object has been altered during operation!" after
    // set_H until observe or reset; once exhausted, keeps returning false.
    bool next(double& amplitude, double& frequency) override;

    // As next, and also where the transition lies in `amplitudes`: from
    // column state col to row state row.
    bool next_transition(double& amplitude, double& frequency, int& row, int& col);
};

}  // namespace quorvex

#endif
