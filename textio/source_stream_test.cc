#include "textio/source_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_folder.h"
#include "textio/block.h"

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

// A file of the test's own holding `bytes`.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) { std::ofstream(path(), std::ios::binary) << bytes; }
  std::string path() const { return folder_.path("board.brd"); }

 private:
  TempFolder folder_;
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
