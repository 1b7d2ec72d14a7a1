#include "simulation/transposeproduct.h"

#include <algorithm>
#include <cstddef>

#include "quorvex/base/vector_units.h"

namespace tessaly {

namespace {

constexpr int kRows = 6;     // rows of a tile of C
constexpr int kCols = 8;     // columns of a tile of C
constexpr int kDepth = 256;  // terms of the sum per panel: a strip of Y stays in L1

typedef double Row __attribute__((vector_size(kCols * sizeof(double))));

// Compiled for the wider vector units too, the best taken at run time; no
// product is fused into a sum, so every target gives the same sums.

// tile (kRows x kCols, row stride kCols) := Σ_k xs[k][r]·ys[k][·] over `depth` terms.
QUORVEX_CLONES void multiply_tile(double* tile, const double* xs, const double* ys, int depth) {
    Row acc[kRows] = {};
    for (int k = 0; k < depth; ++k) {
        Row y;
        __builtin_memcpy(&y, ys + k * kCols, sizeof y);
        for (int r = 0; r < kRows; ++r) acc[r] += xs[k * kRows + r] * y;
    }
    __builtin_memcpy(tile, acc, sizeof acc);
}

// xs := rows [row, row + kRows) of xᵀ over terms [k0, k0 + depth), term-major, zero-padded.
void pack_x(double* xs, const double* x, int a, int row, int k0, int depth) {
    for (int k = 0; k < depth; ++k)
        for (int r = 0; r < kRows; ++r)
            xs[k * kRows + r] = row + r < a ? x[static_cast<std::size_t>(k0 + k) * a + row + r] : 0.0;
}

// ys := columns [col, col + kCols) of y over terms [k0, k0 + depth), zero-padded.
void pack_y(double* ys, const double* y, int b, int col, int k0, int depth) {
    const int width = std::min(kCols, b - col);
    for (int k = 0; k < depth; ++k) {
        const double* src = y + static_cast<std::size_t>(k0 + k) * b + col;
        double* dest = ys + k * kCols;
        for (int j = 0; j < width; ++j) dest[j] = src[j];
        for (int j = width; j < kCols; ++j) dest[j] = 0.0;
    }
}

}  // namespace

void transpose_product(double* c, const double* x, const double* y, int p, int a, int b,
                       std::vector<double>& work) {
    const int rowTiles = (a + kRows - 1) / kRows;
    const std::size_t xsSize = static_cast<std::size_t>(rowTiles) * kRows * kDepth;
    work.resize(xsSize + kCols * kDepth + kRows * kCols);
    double* xs = work.data();
    double* ys = xs + xsSize;
    double* tile = ys + kCols * kDepth;
    std::fill(c, c + static_cast<std::size_t>(a) * b, 0.0);
    for (int k0 = 0; k0 < p; k0 += kDepth) {
        const int depth = std::min(kDepth, p - k0);
        for (int t = 0; t < rowTiles; ++t) pack_x(xs + t * kRows * depth, x, a, t * kRows, k0, depth);
        for (int col = 0; col < b; col += kCols) {
            pack_y(ys, y, b, col, k0, depth);
            const int width = std::min(kCols, b - col);
            for (int t = 0; t < rowTiles; ++t) {
                multiply_tile(tile, xs + t * kRows * depth, ys, depth);
                const int rows = std::min(kRows, a - t * kRows);
                for (int r = 0; r < rows; ++r) {
                    double* dest = c + static_cast<std::size_t>(t * kRows + r) * b + col;
                    for (int j = 0; j < width; ++j) dest[j] += tile[r * kCols + j];
                }
            }
        }
    }
}

}  // namespace tessaly
