/*
 * Times a plain memcpy of four LocalVertex corners per slot, the bytes a quad build fills,
 * reported per slot as the denominator of drawing ratios. DoNotOptimize and ClobberMemory keep the
 * copy from being dropped.
 */
#include "bench/memcpy_yardstick.h"

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_report.h"
#include "emitter/vertex_layouts.h"

namespace bench {

void MemcpyQuadBytes(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::size_t bytes = count * 4 * sizeof(LocalVertex);
  std::vector<unsigned char> source(bytes, 0x5A);
  auto target = std::make_unique<LocalVertex[]>(count * 4);
  for (auto _ : state) {
    std::memcpy(target.get(), source.data(), bytes);
    benchmark::DoNotOptimize(target[0]);
    benchmark::ClobberMemory();
  }
  ReportPerParticle(state, static_cast<double>(count));
}

}  // namespace bench
