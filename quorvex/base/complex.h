// Double-precision complex number with public re/im, as the matrix code and
// its callers read the parts directly.
#ifndef QUORVEX_BASE_COMPLEX_H
#define QUORVEX_BASE_COMPLEX_H

#include <cmath>
#include <ostream>

namespace quorvex {

// Has no copy code of its own, which keeps it trivially copyable: DynamicList requires that of its
// items, and BaseList then copies them with memmove.
struct complex {
    double re;
    double im;

    constexpr complex() : re(0.0), im(0.0) {}
    constexpr complex(double x) : re(x), im(0.0) {}  // NOLINT: real numbers convert implicitly
    constexpr complex(double r, double i) : re(r), im(i) {}

    complex& operator+=(const complex& b) {
        re += b.re;
        im += b.im;
        return *this;
    }
    complex& operator-=(const complex& b) {
        re -= b.re;
        im -= b.im;
        return *this;
    }
    complex& operator*=(double x) {
        re *= x;
        im *= x;
        return *this;
    }
    complex& operator*=(const complex& b) {
        // Kept in r because the next line still needs the old re. That also makes z *= z right:
        // for 1+2i, r = 1 - 4 = -3, then im = 2 + 2 = 4.
        const double r = re * b.re - im * b.im;
        im = re * b.im + im * b.re;
        re = r;
        return *this;
    }
};

constexpr complex operator+(const complex& a, const complex& b) {
    return {a.re + b.re, a.im + b.im};
}
constexpr complex operator-(const complex& a, const complex& b) {
    return {a.re - b.re, a.im - b.im};
}
constexpr complex operator-(const complex& a) {
    return {-a.re, -a.im};
}
constexpr complex operator*(const complex& a, const complex& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// A real factor has its own overloads and costs two products; converted to complex it would take
// four.
constexpr complex operator*(const complex& a, double x) {
    return {a.re * x, a.im * x};
}
constexpr complex operator*(double x, const complex& a) {
    return {a.re * x, a.im * x};
}
constexpr bool operator==(const complex& a, const complex& b) {
    return a.re == b.re && a.im == b.im;
}
constexpr bool operator!=(const complex& a, const complex& b) {
    return !(a == b);
}

constexpr complex conj(const complex& a) {
    return {a.re, -a.im};
}
constexpr double real(const complex& a) {
    return a.re;
}
constexpr double imag(const complex& a) {
    return a.im;
}
// The square of the magnitude, as std::norm has it: 25 for 3+4i, where abs() gives 5.
constexpr double norm(const complex& a) {
    return a.re * a.re + a.im * a.im;
}
inline double abs(const complex& a) {
    // std::hypot avoids the overflow that squaring large parts would cause.
    return std::hypot(a.re, a.im);
}
// conj(a)·b without forming the conjugate.
constexpr complex conj_multiply(const complex& a, const complex& b) {
    // With a = 1+2i and b = 3+4i this gives 11-2i. For finite a == b the imaginary part cancels
    // and the real part is norm(a).
    return {a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re};
}

inline std::ostream& operator<<(std::ostream& os, const complex& z) {
    return os << '(' << z.re << ',' << z.im << ')';
}

}  // namespace quorvex

#endif
