// The yardstick of the drawing benchmarks: a memcpy of as many bytes as the quad build writes
// (four 36-byte corners per slot) into an array of the same size. Each program registers it at
// the sizes it compares against, so that its ratios come from one run.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// state.range(0) slots.
void MemcpyQuadBytes(benchmark::State& state);

}  // namespace bench
