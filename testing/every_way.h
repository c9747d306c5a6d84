// Test support: the ways of marking a block compared with the one-by-one
// definition, over random blocks of every length up to 300 bytes, so that
// the 64-byte words and their edges are crossed at every offset.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "textio/marked_block.h"

namespace textio {

// The marks of `bytes` by an index's mark(p, n, first, second, way), which
// sets two kinds of marks, 64 bytes a word: the first kind's words, then the
// second's.
template <typename Mark>
std::vector<std::uint64_t> two_kinds_of_marks(Mark mark, const std::string& bytes, MarkWay way) {
  const std::size_t words = bytes.size() / 64 + 1;
  std::vector<std::uint64_t> first(words, 0);
  std::vector<std::uint64_t> second(words, 0);
  mark(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), first.data(), second.data(), way);
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// `mark(bytes, way)` gives the marks of `bytes`, in any form that compares:
// every way this processor has must give those of the one-by-one definition.
template <typename Mark>
void expect_marks_alike(const std::string& bytes, Mark mark) {
  const auto defined = mark(bytes, MarkWay::kOneByOne);
  for (const MarkWay way : {MarkWay::kFastest, MarkWay::kAvx2, MarkWay::kSse2}) {
    if (can_mark(way)) {
      ASSERT_EQ(mark(bytes, way), defined) << testing::PrintToString(bytes);
    }
  }
}

// The same over random bytes drawn from `alphabet`, which should be rich in
// marked ones.
template <typename Mark>
void expect_every_way_marks_alike(std::string_view alphabet, Mark mark) {
  std::mt19937 random(20261221);
  for (std::size_t size = 0; size < 300; ++size) {
    for (int round = 0; round < 20; ++round) {
      std::string bytes(size, ' ');
      for (char& c : bytes) c = alphabet[random() % alphabet.size()];
      expect_marks_alike(bytes, mark);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace textio
