#include "textio/bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace textio {
namespace {

// Grown a byte at a time and a piece at a time, past several reallocations,
// the bytes stay as appended and a NUL always follows them, as a system call
// that takes the name needs.
TEST(BytesTest, GrowsKeepingTheBytesAndTheNulAfterThem) {
  Bytes bytes;
  EXPECT_STREQ(bytes.c_str(), "");
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const char c = static_cast<char>(i % 2 == 0 ? 'a' + i % 26 : '\0');
    bytes.push_back(c);
    expected.push_back(c);
    bytes.append(expected.substr(0, static_cast<std::size_t>(i % 7)));
    expected += expected.substr(0, static_cast<std::size_t>(i % 7));
    ASSERT_EQ(bytes.view(), expected);
    ASSERT_EQ(bytes.c_str()[bytes.size()], '\0');
  }
  bytes.assign("board.brd");
  EXPECT_STREQ(bytes.c_str(), "board.brd");
  bytes.clear();
  EXPECT_TRUE(bytes.empty());
  EXPECT_STREQ(bytes.c_str(), "");
}

TEST(BytesTest, ResizeKeepsTheStartAndClearsWhatIsNew) {
  Bytes bytes("abc");
  bytes.resize(40);
  EXPECT_EQ(bytes.view(), std::string("abc") + std::string(37, '\0'));
  std::memcpy(bytes.data() + 3, "def", 3);
  bytes.resize(6);
  EXPECT_EQ(bytes.view(), "abcdef");
  EXPECT_EQ(bytes.c_str()[6], '\0');
  Bytes none;
  none.resize(0);
  EXPECT_STREQ(none.c_str(), "");
}

TEST(BytesTest, AppendDecimal) {
  for (const auto& [value, digits] : {std::pair<unsigned long, std::string_view>{0, "0"},
                                      {7, "7"},
                                      {1177, "1177"},
                                      {4294967295UL, "4294967295"}}) {
    Bytes bytes("error ");
    append_decimal(bytes, value);
    EXPECT_EQ(bytes.view(), std::string("error ") + std::string(digits));
  }
}

TEST(BytesTest, MoveHandsTheBytesOver) {
  Bytes from("a long enough name to be on the heap.brd");
  Bytes to(std::move(from));
  EXPECT_EQ(to.view(), "a long enough name to be on the heap.brd");
  EXPECT_TRUE(from.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_STREQ(from.c_str(), "");
  Bytes other("x");
  other = std::move(to);
  EXPECT_EQ(other.view(), "a long enough name to be on the heap.brd");
  from.append("reused");
  EXPECT_EQ(from.view(), "reused");
}

}  // namespace
}  // namespace textio
