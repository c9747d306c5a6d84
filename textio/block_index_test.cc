#include "textio/block_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace textio {
namespace {

using Index = BlockIndex<'T', '^'>;

// The marks of `bytes` as the index sets them, and as they are defined.
std::vector<std::uint64_t> marks(const std::string& bytes) {
  std::vector<std::uint64_t> words(bytes.size() / 64 + 1, ~std::uint64_t{0});
  Index::mark(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), words.data());
  return words;
}
std::vector<std::uint64_t> defined_marks(const std::string& bytes) {
  std::vector<std::uint64_t> words(bytes.size() / 64 + 1, ~std::uint64_t{0});
  Index::mark_one_by_one(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, bytes.size(),
                         words.data());
  return words;
}

TEST(BlockIndexTest, WhatIsMarked) {
  struct Case {
    std::string bytes;
    std::uint64_t marks;
  };
  const Case cases[] = {
      {"abc", 0},
      {"aT^b", 0b0110},
      {"a\r\nb", 0},      // CR LF is copied as it stands
      {"a\rb", 0b0010},   // a lone CR
      {"a\nb", 0b0010},   // a lone LF
      {"\r\r\n", 0b001},  // CR CR LF: the first CR is lone
      {"\r\n\n", 0b100},  // CR LF LF: the second LF is lone
      {"ab\r", 0b100},    // a CR at the end of the block has no LF after it
      {"\nab", 0b001},    // an LF at its start no CR before it
      {"a\x1A"
       "b",
       0b010},               // Ctrl-Z
      {"t\xD4\x5E", 0b100},  // only the exact codes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marks(c.bytes)[0] & ((std::uint64_t{1} << c.bytes.size()) - 1), c.marks) << c.bytes;
    EXPECT_EQ(marks(c.bytes), defined_marks(c.bytes)) << c.bytes;
  }
}

#if defined(__x86_64__)
// Each way of marking that this processor has, against the definition.
void expect_every_way_marks_as_defined(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::vector<std::uint64_t> defined = defined_marks(bytes);
  std::vector<std::uint64_t> words(defined.size(), ~std::uint64_t{0});
  Index::mark_sse2(p, bytes.size(), words.data());
  ASSERT_EQ(words, defined) << "SSE2: " << testing::PrintToString(bytes);
  if (__builtin_cpu_supports("avx2")) {
    std::fill(words.begin(), words.end(), ~std::uint64_t{0});
    Index::mark_avx2(p, bytes.size(), words.data());
    ASSERT_EQ(words, defined) << "AVX2: " << testing::PrintToString(bytes);
  }
}
#else
void expect_every_way_marks_as_defined(const std::string& bytes) {
  ASSERT_EQ(marks(bytes), defined_marks(bytes));
}
#endif

TEST(BlockIndexTest, FastMarksAreTheDefinedOnes) {
  // Random blocks of every length up to 300 bytes, and some long ones, over
  // an alphabet rich in the bytes that are marked.
  std::mt19937 random(20261221);
  const std::string alphabet =
      "T^\r\n\x1A"
      "ab ";
  for (std::size_t size = 0; size < 300; ++size) {
    for (int round = 0; round < 20; ++round) {
      std::string bytes(size, ' ');
      for (char& c : bytes) c = alphabet[random() % alphabet.size()];
      expect_every_way_marks_as_defined(bytes);
    }
  }
  std::string long_block(100000, 'a');
  for (int i = 0; i < 3000; ++i)
    long_block[random() % long_block.size()] = alphabet[random() % alphabet.size()];
  expect_every_way_marks_as_defined(long_block);
}

TEST(BlockIndexTest, NextFindsEveryMarkInTurn) {
  const std::string text = std::string(70, 'a') + "T" + std::string(100, 'b') + "^\rxy";
  SourceStream stream{std::string_view(text)};
  ASSERT_NE(stream.get(), SourceStream::kEnd);  // reads the first block
  Index index;
  index.index(stream);
  const unsigned char* base = index.base();
  std::vector<std::size_t> found;
  Index::Cursor cursor(index, base);
  for (const unsigned char* p = cursor.next(); p != index.end(); p = cursor.next()) {
    found.push_back(static_cast<std::size_t>(p - base));
  }
  EXPECT_EQ(found, (std::vector<std::size_t>{70, 171, 172}));
  EXPECT_EQ(index.next(base + 71) - base, 171);
  EXPECT_EQ(index.next(base + 173), index.end());
}

}  // namespace
}  // namespace textio
