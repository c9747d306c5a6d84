#include "textio/take_line_ends.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/kernels.h"

namespace textio {
namespace {

TEST(TakeLineEndsTest, TakenAtTheStartOfABlockThatStartsWithALoneLineEnd) {
  const struct {
    std::string bytes;
    int read;  // characters read before
    bool taken;
  } cases[] = {
      {"ab\ncd\r\n", 1, true},   // the first character is the rules'
      {"ab\r\ncd\n", 1, false},  // the first line end is a CR LF
      {"ab\ncd\r\n", 2, false},  // past the start of the block
  };
  for (const auto& c : cases) {
    SourceStream fs(std::string_view{c.bytes});
    for (int i = 0; i < c.read; ++i) fs.get();
    take_line_ends_of_a_lone_start(fs, simd::implementation().rewrite_line_ends);
    EXPECT_EQ(fs.rewritten(), c.taken) << testing::PrintToString(c.bytes) << " after " << c.read;
  }
}

TEST(TakeLineEndsTest, TakenLineEndsAreTheRestOfTheBlock) {
  const std::string bytes =
      "ab\ncd\r\ref\r\ngh\n\x1A"
      "after";
  SourceStream fs(std::string_view{bytes});
  ASSERT_EQ(fs.get(), 'a');
  const std::uint64_t block = fs.block_number();
  take_line_ends(fs, simd::implementation().rewrite_line_ends);
  EXPECT_TRUE(fs.rewritten());
  EXPECT_NE(fs.block_number(), block);
  const std::span<const unsigned char> unread = fs.unread();
  EXPECT_EQ(std::string(unread.data(), unread.data() + unread.size()), "b\r\ncdef\r\ngh\r\n\x1A");
  // Taken once: the bytes that are rewritten already stay.
  take_line_ends(fs, simd::implementation().rewrite_line_ends);
  EXPECT_EQ(fs.unread().data(), unread.data());
  std::string text;
  for (int c = fs.get(); c != SourceStream::kEnd; c = fs.get()) text.push_back(static_cast<char>(c));
  EXPECT_EQ(text, "b\ncdef\ngh\n");
}

TEST(TakeLineEndsTest, LoneCrsDroppedAreToldByEitherRoad) {
  // Read by get() alone, and with the line ends of each block taken after
  // its first character by each kernel, in pieces of many sizes: a CR of a
  // CR LF that a piece's edge cuts in two is no lone CR, and nothing after a
  // Ctrl-Z is text. Long texts take the kernels' words too.
  std::string lf_board;
  while (lf_board.size() < 4000) lf_board += "T0 1 2 3 N-1\n";
  const struct {
    std::string bytes;
    bool lone;
  } cases[] = {
      {"ab\r\ncd\r\n^\r\n", false},
      {"ab\ncd\n^\n", false},
      {"ab\rcd\r^\r", true},
      {"ab\r\ncd\rx\r\n", true},
      {"ab\r\ncd\r", true},
      {"ab\r\r\n", true},
      {"ab\r\x1A", true},
      {"ab\r\n\x1A\rx", false},
      {"\r\n\r\n\r\n\r\n", false},
      {lf_board, false},
      {lf_board + "x\ry" + lf_board, true},
      {lf_board + "x\r\ny" + lf_board + "\x1A\rz", false},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> chunks;
    for (std::size_t chunk = 1; chunk <= c.bytes.size() && chunk <= 40; ++chunk) chunks.push_back(chunk);
    chunks.insert(chunks.end(), {c.bytes.size() / 2 + 1, c.bytes.size()});
    for (const std::size_t chunk : chunks) {
      for (const simd::Implementation* taking : runnable_implementations()) {
        for (const bool take : {false, true}) {
          SourceStream fs(std::string_view{c.bytes}, chunk);
          for (std::uint64_t block = 0; fs.get() != SourceStream::kEnd;) {
            if (take && fs.block_number() != block) take_line_ends(fs, taking->rewrite_line_ends);
            block = fs.block_number();
          }
          EXPECT_EQ(fs.dropped_lone_cr(), c.lone)
              << testing::PrintToString(c.bytes.substr(0, 40)) << " in pieces of " << chunk
              << (take ? ", taken by " : ", ") << taking->name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace textio
