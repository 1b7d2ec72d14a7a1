// Processor dispatch, vector types and exact arithmetic: the one place that
// says how the library and the code built on it use wider vector units.
//
// Hot loops are compiled for AVX2 and AVX-512 too, and the best unit the
// processor has is taken at run time, either by the loader
// (QUORVEX_CLONES, QUORVEX_CLONES_AVX2) or by a kernel picked once
// (QUORVEX_TARGET_AVX2, QUORVEX_TARGET_AVX512 with cpu_has_avx2() and
// cpu_has_avx512()).
//
// Every one of these targets rounds exactly as the baseline does. That is
// not the compiler's default: GCC contracts a·b + c into a fused
// multiply-add in C++ (-ffp-contract=fast) wherever the target has one, and
// AVX-512 brings FMA with it. A fused product is not rounded, so the sums
// change in their last bits; where a result hangs on exact zeros (a row of
// a spin Hamiltonian that cancels to 0 is passed through by the Householder
// reduction, so the positions of eigenvalues depend on it) they change more
// than that. So the guarantee is written into each function rather than
// left to the build's flags: every macro below turns contraction off for
// the function it stands before (QUORVEX_EXACT alone where no other target
// is wanted), and a test builds the library's sources without any flag of
// ours and checks the positions there. Clang has no per-function form, so
// including this header turns contraction off for the rest of the file.
#ifndef QUORVEX_BASE_VECTOR_UNITS_H
#define QUORVEX_BASE_VECTOR_UNITS_H

#if defined(__clang__)
#pragma clang fp contract(off)
#define QUORVEX_EXACT
#elif defined(__GNUC__)
#define QUORVEX_EXACT __attribute__((optimize("fp-contract=off")))
#else
#define QUORVEX_EXACT
#endif

// Run-time dispatch needs GCC's target attributes on x86-64; clang's
// target_clones needs an ifunc resolver it does not emit on every platform,
// so there the baseline code alone is built.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define QUORVEX_VECTOR_DISPATCH 1
#define QUORVEX_CLONES \
    __attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
#define QUORVEX_CLONES_AVX2 __attribute__((target_clones("avx2", "default"), optimize("fp-contract=off")))
#define QUORVEX_TARGET_AVX2 __attribute__((target("avx2"), optimize("fp-contract=off")))
#define QUORVEX_TARGET_AVX512 __attribute__((target("avx512f"), optimize("fp-contract=off")))
#else
#define QUORVEX_VECTOR_DISPATCH 0
#define QUORVEX_CLONES QUORVEX_EXACT
#define QUORVEX_CLONES_AVX2 QUORVEX_EXACT
#endif

namespace quorvex {

#if QUORVEX_VECTOR_DISPATCH
inline bool cpu_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
inline bool cpu_has_avx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}
#else
inline bool cpu_has_avx2() {
    return false;
}
inline bool cpu_has_avx512() {
    return false;
}
#endif

#if defined(__GNUC__)
// GCC's and clang's vector extension: two, four and eight doubles, in
// registers where the target has them and in pairs of narrower ones where
// not. Loaded and stored through memcpy, as rows need not be aligned.
typedef double Pack2 __attribute__((vector_size(2 * sizeof(double))));
typedef double Pack4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Pack8 __attribute__((vector_size(8 * sizeof(double))));
#endif

}  // namespace quorvex

#endif
