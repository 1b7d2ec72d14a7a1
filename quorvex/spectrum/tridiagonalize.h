// The library's own fast Householder reduction, shared by tred2.cpp and
// eigensystem.cpp; not part of the public interface.
#ifndef QUORVEX_SPECTRUM_TRIDIAGONALIZE_H
#define QUORVEX_SPECTRUM_TRIDIAGONALIZE_H

#include "quorvex/base/base_list.h"
#include "quorvex/base/matrix.h"

namespace quorvex {

// tred2 with the dot products of the reduction summed in vector lanes: the
// same T = Qᵀ·A·Q to rounding, but a row whose elements left of the
// sub-diagonal cancel to zero may carry rounding noise there and be
// reflected, which changes T (not its eigenvalues) and so the positions the
// QL iteration leaves them in. The caller has checked the shapes: V square of
// order n >= 2, d and e of n items.
void tridiagonalize_fast(Matrix<double>& V, BaseList<double> d, BaseList<double> e);

}  // namespace quorvex

#endif
