#include "textio/dest_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testing/files.h"
#include "textio/block.h"

namespace textio {
namespace {

constexpr InsertWay kInsertWays[] = {InsertWay::kFastest, InsertWay::kExpand, InsertWay::kShuffle,
                                     InsertWay::kMoves};

// Each way of inserting that this processor has, with each of `sizes`.
std::vector<std::pair<InsertWay, std::size_t>> every_way_with(std::initializer_list<std::size_t> sizes) {
  std::vector<std::pair<InsertWay, std::size_t>> all;
  for (const InsertWay way : kInsertWays) {
    if (!can_insert(way)) continue;
    for (const std::size_t size : sizes) all.emplace_back(way, size);
  }
  return all;
}

std::filesystem::path temp_path(const std::string& tag) {
  return std::filesystem::temp_directory_path() /
         ("dest_stream_test_" + tag + "_" +
          std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
}

TEST(DestStreamTest, TextModeRules) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"ab\ncd\n", "ab\r\ncd\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"no line end", "no line end"},  // nothing is added at the close
      {std::string("a\0\r\xFF\x1A", 5), std::string("a\0\r\xFF\x1A", 5)},
  };
  const std::filesystem::path path = temp_path("rules");
  for (const Case& c : cases) {
    textio::Bytes sink;
    DestStream memory(&sink);
    memory.write(c.text);
    EXPECT_TRUE(memory.close());
    EXPECT_EQ(sink.view(), c.bytes);

    DestStream disk(Bytes(path.string()));
    ASSERT_TRUE(disk.is_open());
    disk.write(c.text);
    EXPECT_TRUE(disk.close());
    EXPECT_EQ(file_bytes(path), c.bytes);
  }
  std::filesystem::remove(path);
}

TEST(DestStreamTest, ReplacesAnExistingFileAtTheClose) {
  const std::filesystem::path path = temp_path("replace");
  std::ofstream(path, std::ios::binary) << "a much longer earlier content\r\n";
  {
    DestStream dropped(Bytes(path.string()));
    ASSERT_TRUE(dropped.is_open());
    dropped.write(std::string(2 * kBlockSize, 'x'));  // some of it reaches the disk
    dropped.discard();
  }
  EXPECT_EQ(file_bytes(path), "a much longer earlier content\r\n");
  DestStream stream(Bytes(path.string()));
  ASSERT_TRUE(stream.is_open());
  stream.write("new\n");
  EXPECT_EQ(file_bytes(path), "a much longer earlier content\r\n");
  EXPECT_TRUE(stream.close());
  EXPECT_EQ(file_bytes(path), "new\r\n");
  std::filesystem::remove(path);
}

TEST(DestStreamTest, WritesAcrossBlocks) {
  // Line ends fall on block boundaries, some CR LF split across two blocks.
  std::string text;
  std::string bytes;
  while (bytes.size() < 3 * kBlockSize + 7) {
    text += "GND\n";
    bytes += "GND\r\n";
  }
  for (const std::size_t block : {kBlockSize, DestStream::kMinBlock, DestStream::kMinBlock + 3}) {
    SCOPED_TRACE("blocks of " + std::to_string(block));
    textio::Bytes sink;
    DestStream stream(&sink, block);
    stream.write(text);
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(sink.view(), bytes);

    // The same text written in short pieces, with and without line feeds.
    textio::Bytes pieces_sink;
    DestStream pieces(&pieces_sink, block);
    for (std::size_t i = 0; i < text.size(); i += 2) pieces.write(std::string_view(text).substr(i, 2));
    EXPECT_TRUE(pieces.close());
    EXPECT_EQ(pieces_sink.view(), bytes);
  }
}

TEST(DestStreamTest, WordsWithMarkedBytes) {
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
  for (const InsertWay way : kInsertWays) {
    if (!can_insert(way)) continue;
    for (const Case& c : cases) {
      textio::Bytes sink;
      DestStream stream(&sink);
      stream.write_word_marked(word, c.marked, '#', way_to_insert(way));
      EXPECT_TRUE(stream.close());
      EXPECT_EQ(sink.view(), c.expected) << c.marked << " way " << static_cast<int>(way);
    }
  }
}

TEST(DestStreamTest, EveryWayInsertsAfterEachMarkedByte) {
  // Random words and marks, dense, sparse and none, one after the other into
  // a small block: each way puts the extra byte after each marked byte.
  std::mt19937_64 random(20261221);
  std::string source(64 * 200 + 64, ' ');
  for (char& c : source) c = static_cast<char>('a' + random() % 26);
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::vector<std::uint64_t> marks;
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t bits = random();
    marks.push_back(i % 4 == 0 ? bits : i % 4 == 1 ? bits & random() & random() : i % 4 == 2 ? ~bits : 0);
  }
  std::string expected;
  for (std::size_t i = 0; i < 64 * marks.size(); ++i) {
    expected += source[i];
    if (marks[i / 64] >> (i % 64) & 1) expected += '#';
  }
  for (const InsertWay way : kInsertWays) {
    if (!can_insert(way)) continue;
    textio::Bytes sink;
    DestStream stream(&sink, 100);
    for (std::size_t i = 0; i < marks.size(); ++i)
      stream.write_word_marked(in + i * 64, marks[i], '#', way_to_insert(way));
    EXPECT_TRUE(stream.close());
    EXPECT_EQ(sink.view(), expected) << "way " << static_cast<int>(way);
  }
}

TEST(DestStreamTest, StoresPastTheBlockComeOutInOrder) {
  // Words, short runs and texts that go past the end of small blocks, mixed
  // with single characters: the bytes come out as written, in order.
  std::string source;
  for (int i = 0; i < 600; ++i) source += static_cast<char>('A' + i % 26);
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  const unsigned char* const readable = in + source.size();
  for (const auto& [way, block] :
       every_way_with({DestStream::kMinBlock, DestStream::kMinBlock + 3, std::size_t{100}, kBlockSize})) {
    SCOPED_TRACE("blocks of " + std::to_string(block) + ", way " + std::to_string(static_cast<int>(way)));
    textio::Bytes sink;
    std::string expected;
    DestStream stream(&sink, block);
    for (std::size_t round = 0; round < 40; ++round) {
      const std::uint64_t marked = std::uint64_t{0x8000000100000011} >> (round % 5);
      stream.write_word_marked(in + round, marked, '#', way_to_insert(way));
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

TEST(DestStreamTest, FullDiskIsReportedAtClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  DestStream stream(Bytes("/dev/full"));
  ASSERT_TRUE(stream.is_open());
  stream.write("a few bytes that stay in the buffer until the close\n");
  EXPECT_FALSE(stream.close());
  EXPECT_FALSE(stream.close());  // still failed when asked again
}

TEST(DestStreamTest, UnwritableNameDoesNotOpen) {
  DestStream directory(Bytes(std::filesystem::temp_directory_path().string()));
  EXPECT_FALSE(directory.is_open());
  DestStream with_nul(Bytes(std::string_view("x\0y", 3)));
  EXPECT_FALSE(with_nul.is_open());
}

}  // namespace
}  // namespace textio
