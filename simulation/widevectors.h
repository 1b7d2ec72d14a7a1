// WIDE_VECTORS before a function with a hot loop over points: GCC builds it
// twice, for processors with AVX2 (four doubles a vector) and for the
// baseline x86-64 (two), and the loader picks by the processor's features.
// The arithmetic is the same in both (no contraction into FMA in ISO C++
// mode), so the results are too; elsewhere the macro is empty.
#ifndef TESSALY_SIMULATION_WIDEVECTORS_H
#define TESSALY_SIMULATION_WIDEVECTORS_H

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

#endif
