// Fitting benchmarks registered at run time, after the command line is read:
// those too long to run with the rest, registered only when the filter names
// them (see bench/README.md, "Fitting").
#ifndef TESSALY_BENCH_FIT_BENCH_H
#define TESSALY_BENCH_FIT_BENCH_H

void register_requested_fit_benchmarks();
void register_molecule_fit_benchmark();

#endif
