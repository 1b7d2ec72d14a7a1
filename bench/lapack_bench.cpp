// LAPACK's dsyev (tridiagonal reduction + implicit QL/QR, eigenvectors
// included) on the same 128 x 128 Hamiltonian as BM_HermitianEigensystem,
// the input copied in on every iteration as that one does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/spin_hamiltonian.h"

extern "C" void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
                       double* work, const int* lwork, int* info);

namespace {

void BM_Dsyev(benchmark::State& state) {
    const quorvex::Matrix<double> H = bench::benchmark_hamiltonian();
    const int n = static_cast<int>(H.rows());
    std::vector<double> a(H.size()), w(n);
    int info = 0, query = -1;
    double optimal = 0.0;
    dsyev_("V", "L", &n, a.data(), &n, w.data(), &optimal, &query, &info);
    const int lwork = static_cast<int>(optimal);
    std::vector<double> work(lwork);
    for (auto _ : state) {
        std::copy(H.begin(), H.end(), a.begin());
        dsyev_("V", "L", &n, a.data(), &n, w.data(), work.data(), &lwork, &info);
        benchmark::DoNotOptimize(w.data());
        benchmark::ClobberMemory();
    }
    if (info != 0) state.SkipWithError("dsyev failed");
}
BENCHMARK(BM_Dsyev)->Unit(benchmark::kMillisecond);

}  // namespace
