/*
 * Lists transitions as pairs of amplitude and frequency. observe turns an operator into squared
 * matrix elements between row and column eigenstates, then reset points the frequency views at the
 * stores and rewinds the position. next and next_transition walk that grid, stopping at non-zero
 * elements inside the window. set_H marks the object altered, and a scan still under way then
 * throws until a reset has rebound the views.
 */
#include "quorvex/spectrum/static_spectrum.h"

namespace quorvex {

namespace {

// Rebinds a view (assignment between views would copy items instead).
void point_at(BaseList<double>& view, const Matrix<double>& m) {
    BaseList<double> items = m.row();
    view.create(static_cast<int>(items.size()), items.vector());
}

// amplitudes := |t(i, j)|², with t's shape; an undefined t leaves none.
void squared_magnitudes(Matrix<double>& amplitudes, const Matrix<complex>& t) {
    if (!t.defined()) {
        amplitudes.kill();
        return;
    }
    amplitudes.create(static_cast<int>(t.rows()), static_cast<int>(t.cols()));
    const complex* src = t.vector();
    double* dest = amplitudes.vector();
    for (unsigned i = 0, n = t.size(); i < n; ++i) dest[i] = src[i].re * src[i].re + src[i].im * src[i].im;
}

// Every diagonal element is a transition at frequency 0: report their sum
// once, at (0, 0).
void fold_diagonal(Matrix<double>& amplitudes) {
    // The sum is taken before (0, 0) is overwritten: a diagonal of 0.5, 0.25, 0.25 becomes 1, 0,
    // 0, and the scan skips the zeros.
    const double sum = trace(amplitudes);
    amplitudes(0, 0) = sum;
    for (unsigned k = 1; k < amplitudes.rows(); ++k) amplitudes(k, k) = 0.0;
}

}  // namespace

void StaticBase_::reset() {
    const InhomoStash& rows = row_store();
    const InhomoStash& cols = column_store();
    if (!rows.isset() || !cols.isset()) {
        position.finished = true;
        return;
    }
    position.rows = static_cast<int>(rows.dimension());
    position.cols = static_cast<int>(cols.dimension());
    position.row = 0;
    position.col = 0;
    // Not restarted until both views are in place, so that a failure here
    // leaves nothing that reads a stale view.
    position.finished = true;
    point_at(row_frequencies, rows.frequencies);
    altered = false;
    point_at(column_frequencies, cols.frequencies);
    position.finished = false;
}

void StaticSpectrumED::reset() {
    StaticBase_::reset();
    // A larger amplitude matrix is accepted because the scan steps by that matrix's own column
    // count; a smaller one would be read out of bounds, so the scan ends at once.
    const bool covered = amplitudes.rows() >= static_cast<unsigned>(position.rows) &&
                         amplitudes.cols() >= static_cast<unsigned>(position.cols);
    if (!covered) position.finished = true;
}

void StaticSpectrumED::set_H(const Matrix<double>& H) {
    row_first = true;
    column_first = true;
    second.release_transform();
    second.frequencies.kill();
    // Set before the decomposition, so a scan under way cannot go on reading the old views even
    // when first.set_H throws.
    altered = true;
    first.set_H(H);
}

void StaticSpectrumED::observe(const Matrix<complex>& D) {
    Matrix<complex> transformed;
    unitary_isimtrans(transformed, row_store(), D, column_store());
    squared_magnitudes(amplitudes, transformed);
    if (diagonal_block()) fold_diagonal(amplitudes);
    reset();
}

bool StaticSpectrumED::next(double& amplitude, double& frequency) {
    int row = 0, col = 0;
    return next_transition(amplitude, frequency, row, col);
}

bool StaticSpectrumED::next_transition(double& amplitude, double& frequency, int& row, int& col) {
    if (position.finished) return false;
    if (altered) throw Failed("Object has been altered during operation!");
    const bool no_window = window_min == window_max;
    const double* amp = amplitudes.vector();
    const unsigned stride = amplitudes.cols();
    for (;;) {
        amplitude = amp[position.row * stride + position.col];
        while (amplitude == 0.0) {
            if (!position.advance()) return false;
            amplitude = amp[position.row * stride + position.col];
        }
        frequency = row_frequencies[position.row] - column_frequencies[position.col];
        row = position.row;
        col = position.col;
        const bool more = position.advance();
        if (no_window) return true;
        // Both bounds are exclusive and apply before larmor is subtracted: with a window of 90 to
        // 110 and larmor 100, a difference of 105 is reported as 5 and one of 110 is skipped.
        if (window_min < frequency && frequency < window_max) {
            frequency -= larmor;
            return true;
        }
        // The outputs may hold a rejected transition here; they count only when true is returned.
        if (!more) return false;
    }
}

}  // namespace quorvex
