// The ways of the fast paths: how a block is marked, and how DestStream
// puts a byte after each marked byte of a word. Each is chosen here, and
// nowhere else, from what the processor has.
#pragma once

#include "textio/simd.h"

namespace textio {

// How a block is marked, for both filters: the fastest way this processor
// has, or another one (tests compare them). Every x86-64 processor has SSE2;
// AVX2 is taken where the processor has it. Where there is no vector way,
// the filters take their steps alone: marking one by one is only the
// definition that the tests compare the kernels against.
enum class MarkWay { kFastest, kAvx2, kSse2, kOneByOne };

// True when this processor can mark the `way` given.
inline bool can_mark(MarkWay way) {
#if BRD_VECTOR_WAYS
  if (way == MarkWay::kAvx2) return __builtin_cpu_supports("avx2");
  return true;
#else
  return way == MarkWay::kFastest || way == MarkWay::kOneByOne;
#endif
}

// The way that kFastest stands for on this processor, or `way` itself. The
// processor's features are read once, at the start of the program; asking
// again costs a load and a test.
inline MarkWay way_to_mark(MarkWay way) {
  if (way != MarkWay::kFastest) return way;
#if BRD_VECTOR_WAYS
  return can_mark(MarkWay::kAvx2) ? MarkWay::kAvx2 : MarkWay::kSse2;
#else
  return MarkWay::kOneByOne;
#endif
}

// How DestStream::write_word_marked() puts a byte after each marked byte of
// a word: the fastest way this processor has, or another one (tests compare
// them). AVX-512's byte expansion (VBMI2) makes the word in two stores, and
// AVX2's byte shuffles in eight, with no branch; the moves of 64 bytes, one
// per marked byte, serve everywhere.
enum class InsertWay { kFastest, kExpand, kShuffle, kMoves };

// True when this processor can insert the `way` given.
inline bool can_insert(InsertWay way) {
#if BRD_VECTOR_WAYS
  if (way == InsertWay::kExpand) {
    return __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  }
  if (way == InsertWay::kShuffle) return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return true;
#else
  return way == InsertWay::kFastest || way == InsertWay::kMoves;
#endif
}

// The way that kFastest stands for on this processor, or `way` itself.
inline InsertWay way_to_insert(InsertWay way) {
  if (way != InsertWay::kFastest) return way;
  if (can_insert(InsertWay::kExpand)) return InsertWay::kExpand;
  return can_insert(InsertWay::kShuffle) ? InsertWay::kShuffle : InsertWay::kMoves;
}

}  // namespace textio
