// Long use of the headless pipeline must not grow the heap. One warm-up cycle
// over every spin count fills what is meant to stay (the operator cache, the
// pools' buckets); after a thousand more runs the bytes in use must be back
// where they were, give or take a small slack, far less than one block per run.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <random>

#include "simulation/simulation.h"
#include "quorvex/quorvex.h"

namespace {

constexpr int kMaxSpins = 7;
// Whole cycles over the spin counts, so that the runs end where the warm-up
// ended, with the operators of 7 spins in the cache.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kRuns = 10 * kMaxSpins;  // the sanitizer's leak check at exit does the accounting there
#else
constexpr int kRuns = 143 * kMaxSpins;  // 1001
#endif
// Far below the 32 bytes a leaked block costs at least, times the runs.
constexpr std::size_t kSlackBytes = 16 * 1024;

// Heap bytes in use, small blocks and mapped ones alike. Not tracked by the
// sanitizer's allocator, which replaces malloc.
std::size_t bytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool heapIsMeasurable() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

// A random system of `spins` protons: shifts 0-12 ppm, couplings 0-20 Hz.
quorvex::Matrix<double> randomParameters(std::mt19937& rng, int spins) {
    std::uniform_real_distribution<double> shift(0.0, 12.0), coupling(0.0, 20.0);
    quorvex::Matrix<double> p(spins, spins + 1, 0.0);
    for (int i = 0; i < spins; ++i) {
        p(i, 0) = shift(rng);
        for (int j = 0; j < i; ++j) p(i, j + 1) = coupling(rng);
    }
    return p;
}

// Run k simulates (k mod 7) + 1 spins, so the operator cache is rebuilt every time.
void simulateRuns(std::mt19937& rng, int first, int count, quorvex::List<double>& y) {
    const tessaly::Acquisition acq;  // 64 K points over 12 ppm at 500 MHz, 1 Hz lines
    for (int k = first; k < first + count; ++k) {
        tessaly::simulate_spectrum(y, randomParameters(rng, k % kMaxSpins + 1), acq);
        ASSERT_EQ(y.size(), unsigned(acq.np));
    }
}

TEST(SimulationMemoryTest, RepeatedRunsKeepTheHeapFlat) {
    std::mt19937 rng(7u);
    quorvex::List<double> y;
    simulateRuns(rng, 0, kMaxSpins, y);  // warm-up: every spin count once
    const std::size_t warm = bytesInUse();

    simulateRuns(rng, kMaxSpins, kRuns, y);

    if (!heapIsMeasurable()) GTEST_SKIP() << "the heap is not measurable under the sanitizer";
    const std::size_t after = bytesInUse();
    EXPECT_LE(after, warm + kSlackBytes) << "warm " << warm << " bytes, after " << kRuns << " runs " << after;
}

}  // namespace
