// C = Xᵀ·Y for dense row-major matrices: the product every pair of blocks
// needs to turn F+ into the amplitudes <to|F+|from> of their eigenstates.
//
// Packed and blocked in the manner of Goto and van de Geijn (ACM TOMS 34(3),
// 2008): panels of X and Y are copied into contiguous strips so that a small
// tile of C stays in registers while a strip runs through the cache.
#ifndef TESSALY_SIMULATION_TRANSPOSEPRODUCT_H
#define TESSALY_SIMULATION_TRANSPOSEPRODUCT_H

#include <vector>

namespace tessaly {

// c := xᵀ·y with x p × a and y p × b (row-major, p, a, b ≥ 1); c is a × b
// row-major and must not overlap x or y. `work` is scratch, grown as needed
// and kept by the caller so that repeated products do not allocate.
void transpose_product(double* c, const double* x, const double* y, int p, int a, int b,
                       std::vector<double>& work);

}  // namespace tessaly

#endif
