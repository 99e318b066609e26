#include "studio/rerun_memory.h"

#include <cstdlib>  // and with it the C library's name: __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace apestudio {

void KeepFreedMemoryForReruns() {
#if defined(__GLIBC__)
  constexpr int kLargestKeptBlock = 32 << 20;  // bytes; the C library's own ceiling
  constexpr int kMostFreeAtTop = 64 << 20;     // bytes
  mallopt(M_MMAP_THRESHOLD, kLargestKeptBlock);
  mallopt(M_TRIM_THRESHOLD, kMostFreeAtTop);
#endif
}

}  // namespace apestudio
