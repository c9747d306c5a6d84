#include "textio/source_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "textio/block.h"
#include "textio/dest_stream.h"

namespace textio {
namespace {

// Every character the stream gives, until its end.
std::string read_all(SourceStream& stream) {
  std::string text;
  for (int c = stream.get(); c != SourceStream::kEnd; c = stream.get()) {
    text.push_back(static_cast<char>(c));
  }
  return text;
}

class TempFile {
 public:
  explicit TempFile(const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("source_stream_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

TEST(SourceStreamTest, TextModeRules) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"ab\r\ncd\r\n", "ab\ncd\n"},
      {"a\rb\r\r\nc", "ab\nc"},  // a CR is dropped wherever it stands
      {"ab\ncd", "ab\ncd"},      // a bare LF stays a line break
      {"ab\x1A"
       "cd\r\n",
       "ab"},  // the first Ctrl-Z ends the file
      {"\x1A", ""},
      {std::string("a\0b\xFF\x7F", 5), std::string("a\0b\xFF\x7F", 5)},
  };
  for (const Case& c : cases) {
    SourceStream memory(std::string_view{c.bytes});
    EXPECT_EQ(read_all(memory), c.text) << "from memory: " << c.bytes;
    TempFile file(c.bytes);
    SourceStream disk(Bytes(file.path()));
    ASSERT_TRUE(disk.is_open());
    EXPECT_EQ(read_all(disk), c.text) << "from a file: " << c.bytes;
    EXPECT_FALSE(disk.failed());
  }
}

TEST(SourceStreamTest, StaysAtEndAfterCtrlZ) {
  SourceStream stream(std::string_view{"x\x1Ay\r\nz"});
  EXPECT_EQ(stream.get(), 'x');
  EXPECT_FALSE(stream.ended());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(stream.get(), SourceStream::kEnd);
  EXPECT_TRUE(stream.ended());
}

TEST(SourceStreamTest, ReadsAcrossBlocks) {
  // CR LF pairs split at every block boundary, and a Ctrl-Z in a later block.
  std::string bytes;
  std::string text;
  while (bytes.size() < 3 * kBlockSize) {
    bytes += "T1 10 20\r\n";
    text += "T1 10 20\n";
  }
  bytes +=
      "\x1A"
      "after";
  TempFile file(bytes);
  SourceStream stream(Bytes(file.path()));
  EXPECT_EQ(read_all(stream), text);
}

TEST(SourceStreamTest, MissingFileDoesNotOpen) {
  SourceStream stream(Bytes("no such file, surely"));
  EXPECT_FALSE(stream.is_open());
  EXPECT_EQ(stream.get(), SourceStream::kEnd);
}

TEST(SourceStreamTest, NameWithNulNamesNoFile) {
  TempFile file("abc");
  SourceStream stream(Bytes(file.path() + std::string(1, '\0') + "tail"));
  EXPECT_FALSE(stream.is_open());
}

TEST(SourceStreamTest, ReadErrorIsReported) {
  // Reading a directory fails; the failure is not mistaken for a plain end.
  SourceStream stream(Bytes(std::filesystem::temp_directory_path().string()));
  if (!stream.is_open()) GTEST_SKIP() << "this platform refuses to open a directory";
  EXPECT_EQ(stream.get(), SourceStream::kEnd);
  EXPECT_TRUE(stream.failed());
}

TEST(SourceStreamTest, CloseEndsTheText) {
  TempFile file("abc");
  SourceStream stream(Bytes(file.path()));
  EXPECT_EQ(stream.get(), 'a');
  stream.close();
  stream.close();
  EXPECT_EQ(stream.get(), SourceStream::kEnd);
}

}  // namespace
}  // namespace textio

namespace textio {
namespace {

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
    const int c = stream.copy_to_stop(stops, out);
    if (c == SourceStream::kEnd) break;
    out.put(c);
  }
  out.close();
  return std::string(sink.view());
}

// The characters that skip_to_stop stops at, in order.
template <unsigned char... kStops>
std::string stops_met(SourceStream& stream, StopSet<kStops...> stops) {
  std::string met;
  for (;;) {
    const int c = stream.skip_to_stop(stops);
    if (c == SourceStream::kEnd) break;
    met.push_back(static_cast<char>(c));
  }
  return met;
}

TEST(SourceStreamBulkTest, CopyAndSkipAgreeWithOneByOne) {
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
    // From memory in one piece (0) or in pieces of a few bytes, some about
    // the width of the bulk copy's window, and from a file (kFromFile).
    constexpr std::size_t kFromFile = 99;
    constexpr std::size_t kPieces[] = {0, 1, 2, 3, 5, 9, 15, 16, 17, 31, 33, 48, kFromFile};
    for (const std::size_t chunk : kPieces) {
      const bool from_file = chunk == kFromFile;
      SCOPED_TRACE(std::string(c.what) +
                   (from_file ? " from a file" : " in pieces of " + std::to_string(chunk)));
      TempFile file(c.bytes);
      auto open = [&]() {
        return from_file ? std::make_unique<SourceStream>(Bytes(file.path()))
                         : std::make_unique<SourceStream>(std::string_view{c.bytes}, chunk);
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
