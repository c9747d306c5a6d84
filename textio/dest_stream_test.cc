#include "textio/dest_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "simd/insert.h"
#include "testing/devices.h"
#include "testing/files.h"
#include "testing/kernels.h"
#include "testing/temp_folder.h"
#include "textio/block.h"

namespace textio {
namespace {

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
  const TempFolder folder;
  const std::filesystem::path path = folder.path("rules.brd");
  // All cases share one path, so each round after the first also replaces the file of the round
  // before.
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
  const TempFolder folder;
  const std::filesystem::path path = folder.path("replace.brd");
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
  // The text is written but not closed, so the earlier content must still be there.
  EXPECT_EQ(file_bytes(path), "a much longer earlier content\r\n");
  EXPECT_TRUE(stream.close());
  EXPECT_EQ(file_bytes(path), "new\r\n");
  std::filesystem::remove(path);
}

TEST(DestStreamTest, WritesAcrossBlocks) {
  // Line ends fall on block boundaries, some CR LF split across two blocks.
  std::string text;
  std::string bytes;
  // A line is 5 bytes once converted, and the 7 bytes over leave the last block partly filled.
  while (bytes.size() < 3 * kBlockSize + 7) {
    text += "GND\n";
    bytes += "GND\r\n";
  }
  // In blocks of 19 bytes the first boundary comes after three lines and 4 bytes, just between a
  // CR and its LF.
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
    // The pieces alternate between GN, stored in one move, and D with its line feed, which goes
    // through put(). In a block of 16, a GN that starts at byte 15 runs one byte past the block,
    // and that byte must move to the start of the next.
    for (std::size_t i = 0; i < text.size(); i += 2) pieces.write(std::string_view(text).substr(i, 2));
    EXPECT_TRUE(pieces.close());
    EXPECT_EQ(pieces_sink.view(), bytes);
  }
}

TEST(DestStreamTest, FullDiskIsReportedAtClose) {
  const TempFolder folder;
  const std::string full = folder.path("full");
  if (const std::string skip = make_device(full, Device::kFull); !skip.empty()) GTEST_SKIP() << skip;
  DestStream stream{Bytes(full)};
  ASSERT_TRUE(stream.is_open());
  stream.write("a few bytes that stay in the buffer until the close\n");
  EXPECT_FALSE(stream.close());
  EXPECT_FALSE(stream.close());  // still failed when asked again
}

TEST(DestStreamTest, UnwritableNameDoesNotOpen) {
  DestStream directory(Bytes(std::filesystem::temp_directory_path().string()));
  EXPECT_FALSE(directory.is_open());
  // The length of 3 keeps the NUL in the name. A view of the bare literal would stop there and
  // give the valid name x.
  DestStream with_nul(Bytes(std::string_view("x\0y", 3)));
  EXPECT_FALSE(with_nul.is_open());
}

static_assert(simd::kInsertStores <= DestStream::kSpare, "a kernel's stores stay in the free space");

TEST(DestStreamTest, KernelStoresPastTheBlockComeOutInOrder) {
  // Words, short runs and texts that go past the end of small blocks, mixed
  // with single characters: the bytes come out as written, in order.
  std::string source;
  for (int i = 0; i < 600; ++i) source += static_cast<char>('A' + i % 26);
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  const unsigned char* const readable = in + source.size();
  // Words marked densely and not at all, for stretches of up to kMostWords.
  constexpr std::size_t kMostWords = 40;
  const std::string stretch_bytes =
      source.substr(0, 64) + std::string(64 * kMostWords + simd::kReadAhead, 'x');
  const auto* stretch = reinterpret_cast<const unsigned char*>(stretch_bytes.data());
  std::uint64_t marks[kMostWords + 1];
  for (std::size_t w = 0; w <= kMostWords; ++w) marks[w] = w % 2 == 0 ? ~std::uint64_t{0} : 0;
  for (const simd::Implementation* implementation : textio::runnable_implementations()) {
    // A block whose spare bytes end on a page, where the allocation ends, so
    // that a store past them is one that the sanitizers see.
    for (const std::size_t block : {DestStream::kMinBlock, DestStream::kMinBlock + 3, std::size_t{100},
                                    kPageSize - DestStream::kSpare, kBlockSize}) {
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
        // A stretch of words in one call, as many as the free space takes
        // (up to what `stretch` holds).
        const std::size_t words = std::min(stream.room_for_words(), kMostWords);
        stream.commit(implementation->insert_words(
            stream.free_space().data(), {.bytes = stretch, .marks = marks, .shift = 0, .count = words}, '#',
            nullptr));
        for (std::size_t i = 0; i < 64 * words; ++i) {
          expected += static_cast<char>(stretch[i]);
          if (marks[i / 64] >> i % 64 & 1) expected += '#';
        }
      }
      EXPECT_TRUE(stream.close());
      EXPECT_EQ(sink.view(), expected);
    }
  }
}

}  // namespace
}  // namespace textio
