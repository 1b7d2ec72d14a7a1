/*
 * Implements the element-wise operations on real lists. The first two may set the size of their
 * destination through create, while mla writes into a destination whose size is fixed. Sizes are
 * settled before the raw-pointer loops, which do no range tests.
 */
#include "quorvex/base/list_ops.h"

namespace quorvex {

void multiply_elements(List<double>& a, const BaseList<double>& b) {
    if (a.empty()) {
        // Two lists without storage share the null address; only a real
        // overlap of items counts as a clash.
        if (a.vector() == b.vector() && b.vector() != nullptr)
            throw ArgumentClash("duplicate_structure<1,1>");
        a.create(static_cast<int>(b.size()));
        for (unsigned i = 0; i < b.size(); ++i) a[i] = b[i];
        return;
    }
    if (a.size() != b.size()) throw Mismatch("Apply_ip2");
    double* d = a.vector();
    const double* s = b.vector();
    for (unsigned i = 0, n = a.size(); i < n; ++i) d[i] *= s[i];
}

// b may be a itself: the size is then unchanged, so create keeps the items, and each is read
// before it is overwritten.
void assign_scaled(List<double>& a, double x, const BaseList<double>& b) {
    a.create(static_cast<int>(b.size()));
    double* d = a.vector();
    const double* s = b.vector();
    for (unsigned i = 0, n = b.size(); i < n; ++i) d[i] = x * s[i];
}

void mla(BaseList<double>& a, double x, const BaseList<double>& b) {
    if (a.empty()) {
        if (!b.empty()) throw Mismatch("Cannot resize BaseList<T>");  // a view cannot grow
        return;
    }
    if (a.size() != b.size()) {
        // An empty b is reported as undefined, not as a length conflict.
        if (b.empty()) throw Undefined("Mla<N,0,N>");
        throw Mismatch("Mla<N,0,N>");
    }
    double* d = a.vector();
    const double* s = b.vector();
    for (unsigned i = 0, n = a.size(); i < n; ++i) d[i] += x * s[i];
}

}  // namespace quorvex
