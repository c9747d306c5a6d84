// Test support: each of the implementations that this processor runs,
// and the marking kernels held to their plain definitions over random blocks of
// every length up to 300 bytes, so that the 64-byte words and their edges
// are crossed at every offset.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simd/implementation.h"
#include "simd/mark_index.h"
#include "testing/runnable.h"

namespace textio {

// A family of marking kernels: one of the members of an implementation.
using MarkFamily = simd::MarkWords simd::Implementation::*;

// Two kinds of marks of a block, 64 bytes a word: the first kind's words,
// then the second's.
using Marks = std::vector<std::uint64_t>;

// The marks of `bytes` by `mark(p, n, one, other)`, which sets both kinds.
template <typename Mark>
Marks marks_of(Mark mark, const std::string& bytes) {
  const std::size_t words = bytes.size() / simd::kWordBytes + 1;
  Marks one(words, 0);
  Marks other(words, 0);
  mark(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), one.data(), other.data());
  one.insert(one.end(), other.begin(), other.end());
  return one;
}

// Both kinds of marks of the first word of `bytes`, by `mark` (a family's
// definition over a whole block).
template <typename Mark>
std::pair<std::uint64_t, std::uint64_t> first_word_marks(Mark mark, const std::string& bytes) {
  const Marks marks = marks_of(mark, bytes);
  return {marks.front(), marks[marks.size() / 2]};
}

// The marks of `bytes` by a kernel of a family, as simd::MarkIndex makes them.
inline Marks kernel_marks(simd::MarkWords kernel, std::size_t look_around, const std::string& bytes) {
  return marks_of([&](const unsigned char* p, std::size_t n, std::uint64_t* one,
                      std::uint64_t* other) { simd::mark_part(p, n, kernel, look_around, one, other); },
                  bytes);
}

// The kernel of `family` of every implementation that this processor runs marks
// `bytes` as `plain` (the family's definition over a whole block) does.
template <typename Plain>
void expect_kernels_mark_alike(MarkFamily family, Plain plain, std::size_t look_around,
                               const std::string& bytes) {
  const Marks defined = marks_of(plain, bytes);
  for (const simd::Implementation* implementation : runnable_implementations()) {
    ASSERT_EQ(kernel_marks(implementation->*family, look_around, bytes), defined)
        << implementation->name << ": " << testing::PrintToString(bytes);
  }
}

// The same over random bytes drawn from `alphabet`, which should be rich in
// marked ones.
template <typename Plain>
void expect_kernels_mark_random_blocks_alike(MarkFamily family, Plain plain, std::size_t look_around,
                                             std::string_view alphabet) {
  std::mt19937 random(20261221);
  for (std::size_t size = 0; size < 300; ++size) {
    for (int round = 0; round < 20; ++round) {
      std::string bytes(size, ' ');
      for (char& c : bytes) c = alphabet[random() % alphabet.size()];
      expect_kernels_mark_alike(family, plain, look_around, bytes);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace textio
