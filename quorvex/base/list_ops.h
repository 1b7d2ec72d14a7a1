// Element-wise arithmetic on real lists: products, scaled copies, scaling,
// filling and multiply-add into a fixed-size view.
#ifndef QUORVEX_BASE_LIST_OPS_H
#define QUORVEX_BASE_LIST_OPS_H

#include "quorvex/base/list.h"

namespace quorvex {

// a(i) *= b(i); an empty a becomes a copy of b. b may be a itself.
void multiply_elements(List<double>& a, const BaseList<double>& b);
inline List<double>& operator*=(List<double>& a, const BaseList<double>& b) {
    multiply_elements(a, b);
    return a;
}

// a := x·b, a re-created with b's size.
void assign_scaled(List<double>& a, double x, const BaseList<double>& b);

// a(i) *= x.
inline BaseList<double>& operator*=(BaseList<double>& a, double x) {
    for (double& v : a) v *= x;
    return a;
}

// a(i) += x·b(i) into a view that cannot change size.
void mla(BaseList<double>& a, double x, const BaseList<double>& b);

}  // namespace quorvex

#endif
