#include "emitter/block_variant.h"

#include <cstdlib>

namespace blocks {

bool UseAvx2() {
#ifdef APE_BLOCK_AVX2_BUILD
  // Read once: every block loop of the process runs the same build.
  static const bool kAvx2 =
      __builtin_cpu_supports("avx2") && std::getenv("APE_PLAIN_BLOCKS") == nullptr;
  return kAvx2;
#else
  return false;
#endif
}

}  // namespace blocks
