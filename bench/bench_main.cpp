// meldora-bench: the figures of every subsystem in one executable.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
