#include "textio/bulk_copy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_folder.h"
#include "textio/block.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace textio {
namespace {

using simd::StopSet;

// Text of `size` bytes drawn from `alphabet`, the same on every run.
std::string random_text(std::size_t size, std::string_view alphabet, unsigned seed) {
  std::string text(size, ' ');
  unsigned state = seed;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = alphabet[(state >> 16) % alphabet.size()];
  }
  return text;
}

// What the bulk copy must give: every character through get() and put().
std::string copied_one_by_one(SourceStream& stream) {
  textio::Bytes sink;
  DestStream out(&sink);
  for (int c = stream.get(); c != SourceStream::kEnd; c = stream.get()) out.put(c);
  out.close();
  return std::string(sink.view());
}

// The bulk copy up to each stop, with the stop itself taken by get(), written
// in output blocks of `block` bytes.
template <unsigned char... kStops>
std::string copied_in_bulk(SourceStream& stream, StopSet<kStops...> stops, std::size_t block) {
  textio::Bytes sink;
  DestStream out(&sink, block);
  for (;;) {
    const int c = copy_to_stop(stops, stream, out);
    if (c == SourceStream::kEnd) break;
    out.put(c);
  }
  out.close();
  return std::string(sink.view());
}

// The characters that skip_to_stop() stops at, in order.
template <unsigned char... kStops>
std::string stops_met(SourceStream& stream, StopSet<kStops...> stops) {
  std::string met;
  for (;;) {
    const int c = skip_to_stop(stops, stream);
    if (c == SourceStream::kEnd) break;
    met.push_back(static_cast<char>(c));
  }
  return met;
}

TEST(BulkCopyTest, CopyAndSkipAgreeWithOneByOne) {
  const std::string stop_chars = "T^ N";
  constexpr StopSet<'T', '^', ' ', 'N'> stops;
  struct Case {
    std::string bytes;
    const char* what;
  };
  const Case cases[] = {
      {"", "empty"},
      {"T", "a stop alone"},
      {"abcdefghijklmnopT", "a stop after two words"},
      {"ab\r\ncd\r\n\r\nefghijklmn\rop\nq", "line ends in and across words"},
      {"abc\x1A"
       "defT",
       "a Ctrl-Z"},
      {std::string("\0\x01\t\xFF\x80 T\x7F", 8), "control and high bytes"},
      {random_text(3 * kBlockSize + 77, "abcdefgh\r\n\tT^ N", 1), "dense stops over blocks"},
      {random_text(3 * kBlockSize + 5, "abcdefghijklmnopqrstuvwxyz0123456789\r\n", 2) + "T",
       "sparse stops over blocks"},
      {random_text(2 * kBlockSize, "\r\n", 3), "nothing but line ends"},
      {random_text(kBlockSize + 3, "ab\r\n\x1A", 4), "a Ctrl-Z somewhere"},
  };
  for (const Case& c : cases) {
    // From memory in one piece or in pieces of a few bytes, some about the
    // width of the bulk copy's window, and from a file.
    struct Source {
      std::size_t chunk;  // 0: in one piece
      bool from_file;
    };
    std::vector<Source> sources = {{0, true}};
    for (const std::size_t chunk : {0, 1, 2, 3, 5, 9, 15, 16, 17, 31, 33, 48})
      sources.push_back({chunk, false});
    const textio::TempFolder folder;
    const std::string path = folder.path("board.brd");
    { std::ofstream(path, std::ios::binary) << c.bytes; }
    for (const Source& source : sources) {
      SCOPED_TRACE(std::string(c.what) +
                   (source.from_file ? " from a file" : " in pieces of " + std::to_string(source.chunk)));
      auto open = [&]() {
        return source.from_file ? std::make_unique<SourceStream>(Bytes(path))
                                : std::make_unique<SourceStream>(std::string_view{c.bytes}, source.chunk);
      };
      const std::string expected = copied_one_by_one(*open());
      EXPECT_EQ(copied_in_bulk(*open(), stops, kBlockSize), expected);
      EXPECT_EQ(copied_in_bulk(*open(), stops, DestStream::kMinBlock + 1), expected);

      std::string expected_stops;
      for (const char ch : expected) {
        if (stop_chars.find(ch) != std::string::npos) expected_stops.push_back(ch);
      }
      EXPECT_EQ(stops_met(*open(), stops), expected_stops);
    }
  }
}

}  // namespace
}  // namespace textio
