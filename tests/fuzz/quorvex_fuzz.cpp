// One libFuzzer harness over the public operations of quorvex. Every call
// either succeeds or throws one of the library's own exceptions; anything
// else (a crash, a sanitizer report, a foreign exception, a hang) is a fault.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "quorvex/quorvex.h"

using namespace quorvex;

namespace {

// Shapes stay small: the fuzzer looks for wrong handling, not for memory.
constexpr int kMaxDim = 24;
// spins() builds no operators for a system with more states than this; a square matrix over 256
// states already has 65536 elements.
constexpr unsigned kMaxStates = 256;

// Sizes run from -1, which no matrix can have, through 0 to kMaxDim. Rows and columns are drawn
// apart, so most shapes are not square.
Matrix<double> real_matrix(FuzzInput& in) {
    Matrix<double> m;
    const int rows = in.in_range(-1, kMaxDim), cols = in.in_range(-1, kMaxDim);
    // Taken for one byte value in eight, and also once the input has run out, since byte() is then
    // 0.
    if (in.byte() % 8 == 0) return m;  // undefined
    m.create(rows, cols);
    for (double& x : m) x = in.number();
    return m;
}

// Follows real_matrix() but draws both parts of an element, so an infinite or NaN part can stand
// beside a plain one.
Matrix<complex> complex_matrix(FuzzInput& in) {
    Matrix<complex> m;
    const int rows = in.in_range(-1, kMaxDim), cols = in.in_range(-1, kMaxDim);
    if (in.byte() % 8 == 0) return m;
    m.create(rows, cols);
    for (complex& z : m) z = complex(in.number(), in.number());
    return m;
}

// Each draw goes to both (i, j) and (j, i), so n = 3 takes 6 draws for 9 elements. Unlike
// real_matrix() it has no undefined case; a size of -1 goes straight to create().
Matrix<double> symmetric(FuzzInput& in) {
    const int n = in.in_range(-1, kMaxDim);
    Matrix<double> m;
    m.create(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) m(i, j) = m(j, i) = in.number();
    return m;
}

// The steps work on one list in turn, so an operation meets whatever the earlier ones left:
// pop_back() or back() may come first, on a list that was never filled, or straight after kill().
// A step that throws ends the whole function, and the entry point goes on with the bytes that
// remain.
void lists(FuzzInput& in) {
    List<double> a;
    for (int step = in.in_range(1, 12); step > 0; --step) {
        switch (in.byte() % 9) {
            case 0:
                a.create(in.in_range(-3, 300));
                break;
            case 1:
                a.create(in.in_range(-3, 300), in.number());
                break;
            case 2:
                a.resize(in.in_range(-3, 300));
                break;
            case 3:
                a.reserve(in.in_range(-3, 300));
                break;
            case 4:
                a.push_back(in.number());
                break;
            case 5:
                a.pop_back();
                break;
            case 6:
                (void)a.back();
                break;
            case 7:
                a = in.number();
                break;
            default:
                a.kill();
                break;
        }
    }
    // Its length is drawn without regard to a, so the operations that combine the two mostly meet
    // lists of different lengths.
    List<double> b(in.in_range(-2, 40), in.number());
    a *= b;
    assign_scaled(a, in.number(), b);
    BaseList<double> view(a);
    mla(view, in.number(), b);
    DynamicList<double> d(in.in_range(-2, 40), in.number());
    d.create(in.in_range(-2, 40), in.number());
    // Built from the size and vector() of d and then swapped with that same d, so d has to stay
    // alive up to the end of the function.
    DynamicList<double> view_of(static_cast<int>(d.size()), d.vector(), -2);
    view_of.swap(d);
}

// All four operands are drawn before the case is chosen, so the selector byte comes after their
// elements, and its place in the input depends on the sizes drawn.
void matrices(FuzzInput& in) {
    Matrix<double> a = real_matrix(in), b = real_matrix(in);
    Matrix<complex> c = complex_matrix(in), e = complex_matrix(in), d;
    switch (in.byte() % 10) {
        case 0:
            a += b;
            break;
        case 1:
            mla(c, in.number(), e);
            break;
        case 2:
            (void)trace(a);
            break;
        case 3:
            // The list's length is independent of the shape of a, so a fitting diagonal is only
            // one of the outcomes.
            add_to_diagonal(a, List<double>(in.in_range(-1, kMaxDim), in.number()));
            break;
        case 4:
            multiply(d, c, e);
            break;
        case 5:
            // On an odd byte the destination is also an operand, here c, so the product is asked
            // to overwrite what it is still reading. The next two cases do the same with e and c.
            multiply(in.byte() % 2 ? c : d, c, a);
            break;
        case 6:
            transpose_multiply(in.byte() % 2 ? e : d, a, e);
            break;
        case 7:
            conj_transpose_multiply(in.byte() % 2 ? c : d, c, e);
            break;
        case 8:
            d = kronecker(c, e);
            break;
        default:
            d = in.byte() % 2 ? kronecker(c, in.in_range(-1, 4)) : kronecker(in.in_range(-1, 4), c);
            break;
    }
    c = in.number();
    c *= in.number();
    (void)diagonal_matrix(List<double>(in.in_range(-1, kMaxDim), in.number()));
}

void spins(FuzzInput& in) {
    // Holds misspelt names beside real ones. The 9 in the draw below must match the number of
    // entries; a larger divisor would index past the array.
    static const char* const labels[] = {"1H", "13C", "2H", "14N", "235U", "1h", "", "H1", "10B"};
    spin_system sys(in.in_range(-2, 5), labels[in.byte() % 9]);
    // The system has at most 5 spins, so indices up to 6 go past its end on purpose, as do many of
    // the indices further down.
    if (in.byte() % 2) sys.isotope(in.in_range(0, 6), in.in_range(0, 115));
    List<unsigned> states(in.in_range(-1, 6), static_cast<unsigned>(in.in_range(0, 9)));
    sys.get_states(static_cast<unsigned>(in.in_range(0, 9999)), states);
    (void)sys.from_states(states);
    (void)sys.dim_range(in.in_range(0, 6), in.in_range(0, 6));
    // The second character can pass '9': 12 gives '<', so Permutation also gets text that is not
    // all digits.
    const char digits[] = {static_cast<char>('0' + in.in_range(0, 3)),
                           static_cast<char>('0' + in.in_range(0, 12)), '\0'};
    (void)sys.permute_state(static_cast<unsigned>(in.in_range(0, 99)), Permutation(digits));
    // The caller owns the clone, so it is deleted at once.
    delete sys.clone(static_cast<unsigned>(in.in_range(0, 2)));
    // Must come before the switch: the cases build operators, and the cast of rows() to int in
    // case 6 relies on this bound.
    if (sys.rows() > kMaxStates) return;
    Matrix<complex> dest;
    switch (in.byte() % 8) {
        case 0:
            spinop(dest, in.in_range(-1, 9), in.op(), in.number());
            break;
        case 1:
            sys.mla_I(dest, in.number(), in.in_range(0, 5), in.op());
            break;
        case 2:
            sys.mla_I(dest, in.number(), in.in_range(0, 5), in.op(), in.in_range(0, 5), in.op());
            break;
        case 3:
            (void)total_spinop(sys, in.in_range(0, 3), in.op());
            break;
        case 4:
            (void)isotropic_coupling_op(sys, in.in_range(0, 5), in.in_range(0, 5));
            break;
        case 5:
            (void)spin_zdiagonal(sys, in.in_range(0, 5));
            break;
        case 6: {
            List<double> diag(static_cast<int>(sys.rows()), 0.0);
            BaseList<double> view(diag);
            sys.mla_zzdiag(view, in.number(), in.in_range(0, 5), in.in_range(0, 5));
            break;
        }
        default: {
            List<char> ops(in.in_range(-1, 6), in.op());
            sys.mla_I(dest, in.number(), ops);
            break;
        }
    }
}

// Covers two routes from one matrix h: either a single diagonalisation, or a spectrum set up,
// stepped through and followed by a histogram.
void spectra(FuzzInput& in) {
    // Three selector values in four give a symmetric matrix; the rest may be undefined, oblong or
    // lopsided.
    const Matrix<double> h = in.byte() % 4 ? symmetric(in) : real_matrix(in);
    if (in.byte() % 2) {
        Matrix<double> v;
        List<double> values(in.in_range(-1, kMaxDim), 0.0);
        hermitian_eigensystem(v, values, h);
        return;
    }
    StaticSpectrumED spectrum;
    spectrum.set_H(h);
    // The two limits are separate draws, so the window may be reversed, infinite or NaN.
    spectrum.window_min = in.number();
    spectrum.window_max = in.number();
    spectrum.larmor = in.number();
    spectrum.observe(complex_matrix(in));
    double amplitude = 0.0, frequency = 0.0;
    // The guard stops the loop after 5000 steps whatever next() returns; the largest matrix has
    // only 24 * 24 = 576 elements.
    for (unsigned guard = 0; guard < 5000 && spectrum.next(amplitude, frequency); ++guard) {
    }
    // Declared before the histogram that is given it, and so destroyed after it.
    List<double> bins(in.in_range(-1, 64), 0.0);
    Histogram<double> histogram(bins, in.number());
    for (int k = in.in_range(0, 40); k > 0; --k) histogram.add(in.number(), in.number());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    // Every pass takes at least the selector byte, so the loop ends. The cursor stays where it was
    // when an operation throws, and the next pass starts from there with fresh objects. Only
    // MatrixException is caught; any other exception leaves the function and counts as a fault.
    while (!in.empty()) {
        try {
            switch (in.byte() % 4) {
                case 0:
                    lists(in);
                    break;
                case 1:
                    matrices(in);
                    break;
                case 2:
                    spins(in);
                    break;
                default:
                    spectra(in);
                    break;
            }
        } catch (const MatrixException&) {
            // Documented failures are the expected outcome of most inputs.
        }
    }
    return 0;
}
