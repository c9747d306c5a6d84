// Test support: each operation of a vector type V over a word of bytes, as
// bits (bit i for byte i), compiled for its instruction set in a file of
// the build's own (simd/CMakeLists.txt writes one for each set), so that
// simd/vector_test.cc can hold every type the processor runs to the
// operations' byte-by-byte forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "simd/implementation.h"
#include "simd/processor.h"
#include "simd/vector.h"
#include "simd/word.h"

namespace simd {

// The sets that any_of() is probed with: those of the kernels, and one
// with low halves that repeat and bytes of 0x80 or more.
inline constexpr std::string_view kProbedSets[] = {{"01T^\r\n\x1A", 7},
                                                   {"VCGND", 5},
                                                   {"\n\x1A\x2A\x8A\xFF"
                                                    "a\0",
                                                    7}};

struct VectorProbe {
  const char* name;
  unsigned needs;
  // is(v, c); either, both and but_not of is(v, a) and is(after, b), `after`
  // the vector one byte on; in_range(v, low, high); any_of() of each of
  // kProbedSets.
  std::uint64_t (*is)(const unsigned char* p, unsigned char c);
  std::uint64_t (*either)(const unsigned char* p, unsigned char a, unsigned char b);
  std::uint64_t (*both)(const unsigned char* p, unsigned char a, unsigned char b);
  std::uint64_t (*but_not)(const unsigned char* p, unsigned char a, unsigned char b);
  std::uint64_t (*in_range)(const unsigned char* p, unsigned char low, unsigned char high);
  std::uint64_t (*any_of[std::size(kProbedSets)])(const unsigned char* p);
  // The stores: rewrite_word<V>() and insertion<V>().
  unsigned char* (*rewrite_word)(const unsigned char* word, std::uint64_t crs, std::uint64_t lfs,
                                 unsigned char* out);
  InsertAfterMarked insert_after_marked;
};

namespace {  // a copy for each file of probes, as for the kernels

// The bits of `op` over the word at `p`, a vector at a time.
template <typename V, typename Op>
std::uint64_t over_word(const unsigned char* p, Op op) {
  std::uint64_t bits = 0;
  for (std::size_t at = 0; at < kWordBytes; at += V::kWidth) bits |= V::bits(op(p + at)) << at;
  return bits;
}

template <typename V, typename Join>
std::uint64_t joined(const unsigned char* p, unsigned char a, unsigned char b, Join join) {
  return over_word<V>(
      p, [&](const unsigned char* q) { return join(V::is(V::load(q), a), V::is(V::load(q + 1), b)); });
}

template <typename V, std::size_t kSet, std::size_t... kAt>
std::uint64_t any_of_set(const unsigned char* p, std::index_sequence<kAt...>) {
  return over_word<V>(p, [](const unsigned char* q) {
    return any_of<V, static_cast<unsigned char>(kProbedSets[kSet][kAt])...>(V::load(q));
  });
}

template <typename V, std::size_t... kSet>
constexpr VectorProbe probe_over(const char* name, std::index_sequence<kSet...>) {
  return {
      .name = name,
      .needs = kCompiledFor,
      .is =
          [](const unsigned char* p, unsigned char c) {
            return over_word<V>(p, [c](const unsigned char* q) { return V::is(V::load(q), c); });
          },
      .either =
          [](const unsigned char* p, unsigned char a, unsigned char b) {
            return joined<V>(p, a, b, [](auto x, auto y) { return V::either(x, y); });
          },
      .both =
          [](const unsigned char* p, unsigned char a, unsigned char b) {
            return joined<V>(p, a, b, [](auto x, auto y) { return V::both(x, y); });
          },
      .but_not =
          [](const unsigned char* p, unsigned char a, unsigned char b) {
            return joined<V>(p, a, b, [](auto x, auto y) { return V::but_not(x, y); });
          },
      .in_range =
          [](const unsigned char* p, unsigned char low, unsigned char high) {
            return over_word<V>(p,
                                [=](const unsigned char* q) { return V::in_range(V::load(q), low, high); });
          },
      .any_of = {[](const unsigned char* p) {
        return any_of_set<V, kSet>(p, std::make_index_sequence<kProbedSets[kSet].size()>());
      }...},
      .rewrite_word = rewrite_word<V>,
      .insert_after_marked = insertion<V>(),
  };
}

template <typename V>
constexpr VectorProbe probe_over(const char* name) {
  return probe_over<V>(name, std::make_index_sequence<std::size(kProbedSets)>());
}

}  // namespace
}  // namespace simd
