#include "simd/insert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testing/kernels.h"
#include "textio/block.h"
#include "textio/dest_stream.h"

namespace simd {
namespace {

using textio::DestStream;
using textio::kBlockSize;

static_assert(kInsertStores <= DestStream::kSpare, "a kernel's stores stay in the free space of a stream");

TEST(InsertTest, WordsWithMarkedBytes) {
  // Each marked byte is followed by the extra one; the 64 bytes after the
  // word are read past but not written.
  const std::string bytes = std::string(64, 'a') + std::string(64, '!');
  const auto* word = reinterpret_cast<const unsigned char*>(bytes.data());
  struct Case {
    std::uint64_t marked;
    std::string expected;
  };
  const Case cases[] = {
      {0, std::string(64, 'a')},
      {1, "a#" + std::string(63, 'a')},
      {std::uint64_t{1} << 63, std::string(64, 'a') + "#"},
      {0b101, "a#aa#" + std::string(61, 'a')},
      {0b1011 | std::uint64_t{1} << 63, "a#a#aa#" + std::string(59, 'a') + "a#"},
      {~std::uint64_t{0},
       [] {
         std::string all;
         for (int i = 0; i < 64; ++i) all += "a#";
         return all;
       }()},
  };
  for (const Implementation* implementation : textio::runnable_implementations()) {
    for (const Case& c : cases) {
      unsigned char out[kInsertStores];
      const unsigned char* end = implementation->insert_after_marked(out, word, c.marked, '#');
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(end - out)),
                c.expected)
          << implementation->name << ", marks " << c.marked;
    }
  }
}

TEST(InsertTest, EveryKernelInsertsAsTheDefinition) {
  // Random words and marks, dense, sparse and none, one after the other into
  // the free space of a stream with a small block: each kernel puts the extra byte
  // after each marked byte, as the plain definition does.
  std::mt19937_64 random(20261221);
  std::string source(64 * 200 + 64, ' ');
  for (char& c : source) c = static_cast<char>('a' + random() % 26);
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::vector<std::uint64_t> marks;
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t bits = random();
    marks.push_back(i % 4 == 0 ? bits : i % 4 == 1 ? bits & random() & random() : i % 4 == 2 ? ~bits : 0);
  }
  const auto inserted = [&](InsertAfterMarked insert) {
    textio::Bytes sink;
    DestStream stream(&sink, 100);
    for (std::size_t i = 0; i < marks.size(); ++i)
      stream.commit(insert(stream.free_space().data(), in + i * 64, marks[i], '#'));
    EXPECT_TRUE(stream.close());
    return std::string(sink.view());
  };
  const std::string expected = inserted(insert_after_marked_plain);
  ASSERT_EQ(
      expected.size(), 64 * marks.size() + [&] {
        std::size_t n = 0;
        for (const std::uint64_t m : marks) n += static_cast<std::size_t>(std::popcount(m));
        return n;
      }());
  for (const Implementation* implementation : textio::runnable_implementations())
    EXPECT_EQ(inserted(implementation->insert_after_marked), expected) << implementation->name;
}

TEST(InsertTest, StoresPastTheBlockComeOutInOrder) {
  // Words, short runs and texts that go past the end of small blocks, mixed
  // with single characters: the bytes come out as written, in order.
  std::string source;
  for (int i = 0; i < 600; ++i) source += static_cast<char>('A' + i % 26);
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  const unsigned char* const readable = in + source.size();
  for (const Implementation* implementation : textio::runnable_implementations()) {
    for (const std::size_t block :
         {DestStream::kMinBlock, DestStream::kMinBlock + 3, std::size_t{100}, kBlockSize}) {
      SCOPED_TRACE(std::string(implementation->name) + ", blocks of " + std::to_string(block));
      textio::Bytes sink;
      std::string expected;
      DestStream stream(&sink, block);
      for (std::size_t round = 0; round < 40; ++round) {
        const std::uint64_t marked = std::uint64_t{0x8000000100000011} >> (round % 5);
        stream.commit(
            implementation->insert_after_marked(stream.free_space().data(), in + round, marked, '#'));
        for (std::size_t i = 0; i < 64; ++i) {
          expected += source[round + i];
          if (marked >> i & 1) expected += '#';
        }
        // Runs of up to a few hundred bytes, with room to read past and near
        // the end of what may be read.
        const std::size_t n = round * 37 % 230;
        stream.write_short(in + 100, n, readable);
        expected += source.substr(100, n);
        stream.write_short(in + 600 - n, n, readable);
        expected += source.substr(600 - n, n);
        stream.write("400 ");
        stream.put('\n');
        expected += "400 \r\n";
      }
      EXPECT_TRUE(stream.close());
      EXPECT_EQ(sink.view(), expected);
    }
  }
}

}  // namespace
}  // namespace simd
