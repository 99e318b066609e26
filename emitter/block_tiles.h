// Internal to emitter/. Records and vertices moved between memory and eight-lane vectors as 8 x 8
// tiles of 32-bit words: eight words of each of eight records, turned so that one vector holds one
// word of all eight. The shuffles only move words, so every byte passes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "emitter/block_variant.h"

// Every function here that passes vectors by value is inlined into the block loops, so the
// vectors never cross a call whose convention differs between the two builds.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace blocks {

constexpr int kLanes = 8;

typedef std::uint32_t Words __attribute__((vector_size(32)));
typedef float F8 __attribute__((vector_size(32)));
typedef std::int32_t I8 __attribute__((vector_size(32)));

// v in every lane.
APE_BLOCK_STEP F8 Floats(float v) {
  return F8{v, v, v, v, v, v, v, v};
}

// An 8 x 8 tile of words turned over: col[k][i] = r[i][k].
APE_BLOCK_STEP void Transpose(const Words (&r)[8], Words (&col)[8]) {
  Words t[8], u[8];
  APE_BLOCK_UNROLL
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  APE_BLOCK_UNROLL
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  APE_BLOCK_UNROLL
  for (int i = 0; i < 4; ++i) {
    col[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    col[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Words first to first + 7 of eight records `stride` bytes apart, one vector per word.
APE_BLOCK_STEP void LoadTile(const void* records, std::size_t stride, std::size_t first,
                             Words (&col)[8]) {
  const auto* bytes = static_cast<const unsigned char*>(records) + first * sizeof(std::uint32_t);
  Words r[8];
  APE_BLOCK_UNROLL
  for (int k = 0; k < kLanes; ++k) std::memcpy(&r[k], bytes + k * stride, sizeof(Words));
  Transpose(r, col);
}

// Each half of four vectors turned over as a 4 x 4 tile: col[k][i] = r[i][k] in the low half, and
// the same in the high half. Turning twice gives the vectors back.
APE_BLOCK_STEP void TransposeHalves(const Words (&r)[4], Words (&col)[4]) {
  const Words t0 = __builtin_shufflevector(r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
  const Words t1 = __builtin_shufflevector(r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
  const Words t2 = __builtin_shufflevector(r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
  const Words t3 = __builtin_shufflevector(r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
  col[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
  col[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
  col[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  col[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
}

typedef std::uint32_t QuarterWords __attribute__((vector_size(16)));

// Words first to first + 3 of eight records `stride` bytes apart, one vector per word: a 4 x 8
// tile, cheaper to turn than a whole one when only a few words are needed.
APE_BLOCK_STEP void LoadNarrowTile(const void* records, std::size_t stride, std::size_t first,
                                   Words (&col)[4]) {
  const auto* bytes = static_cast<const unsigned char*>(records) + first * sizeof(std::uint32_t);
  // r[i]: record i in the low half, record i + 4 in the high half.
  Words r[4];
  APE_BLOCK_UNROLL
  for (int i = 0; i < 4; ++i) {
    QuarterWords low, high;
    std::memcpy(&low, bytes + i * stride, sizeof(QuarterWords));
    std::memcpy(&high, bytes + (i + 4) * stride, sizeof(QuarterWords));
    r[i] = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
  }
  TransposeHalves(r, col);
}

// The reverse of LoadNarrowTile.
APE_BLOCK_STEP void StoreNarrowTile(void* records, std::size_t stride, std::size_t first,
                                    const Words (&col)[4]) {
  auto* bytes = static_cast<unsigned char*>(records) + first * sizeof(std::uint32_t);
  Words r[4];
  TransposeHalves(col, r);
  APE_BLOCK_UNROLL
  for (int i = 0; i < 4; ++i) {
    const QuarterWords low = __builtin_shufflevector(r[i], r[i], 0, 1, 2, 3);
    const QuarterWords high = __builtin_shufflevector(r[i], r[i], 4, 5, 6, 7);
    std::memcpy(bytes + i * stride, &low, sizeof(QuarterWords));
    std::memcpy(bytes + (i + 4) * stride, &high, sizeof(QuarterWords));
  }
}

// The reverse of LoadTile.
APE_BLOCK_STEP void StoreTile(void* records, std::size_t stride, std::size_t first,
                              const Words (&col)[8]) {
  auto* bytes = static_cast<unsigned char*>(records) + first * sizeof(std::uint32_t);
  Words r[8];
  Transpose(col, r);
  APE_BLOCK_UNROLL
  for (int k = 0; k < kLanes; ++k) std::memcpy(bytes + k * stride, &r[k], sizeof(Words));
}

// Asks early for the cache lines of `count` records `stride` bytes apart from `records`. A block's
// arithmetic is a long chain of dependent operations, and the processor does not run far enough
// past it to start the next records' loads itself: without this the reads of a pool that does not
// fit in the caches wait one block at a time.
APE_BLOCK_STEP void PrefetchRecords(const void* records, std::size_t stride, std::size_t count) {
  constexpr std::size_t kCacheLineBytes = 64;
  const auto* bytes = static_cast<const unsigned char*>(records);
  for (std::size_t offset = 0; offset < count * stride; offset += kCacheLineBytes)
    __builtin_prefetch(bytes + offset);
}

}  // namespace blocks
