// Internal to emitter/. The block loops of the logic step and the quad build are compiled twice:
// for AVX2 (eight lanes per instruction) and for the plain x86-64 instruction set. Both do the
// same IEEE operations in the same order, so they give the same bits; which one runs is chosen
// once, when the plug-in loads.
#pragma once

// Inlined into both builds of a block loop, so that each is compiled for its instruction set.
#define APE_BLOCK_STEP __attribute__((always_inline)) inline
// Unrolls a lane or tile loop so that its values stay in registers.
#define APE_BLOCK_UNROLL _Pragma("GCC unroll 8")

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define APE_BLOCK_AVX2_BUILD 1
#define APE_BLOCK_AVX2 __attribute__((target("avx2")))
#else
#define APE_BLOCK_AVX2
#endif

namespace blocks {

// True when the AVX2 builds run: the processor has AVX2 and the environment variable
// APE_PLAIN_BLOCKS was not set (to anything) when the plug-in loaded.
bool UseAvx2();

// Picks a block loop's build once, at load time.
template <typename Function>
Function Choose(Function avx2, Function plain) {
  return UseAvx2() ? avx2 : plain;
}

}  // namespace blocks
