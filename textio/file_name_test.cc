#include "textio/file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace textio {
namespace {

TEST(FileNameTest, IsUtf8) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"board.brd", true},
      {"plaque_\xC3\xA9.brd", true},           // é
      {"\xE6\x97\xA5\xE6\x9C\xAC.brd", true},  // 日本
      {"\xF0\x9F\x94\x8C.brd", true},          // U+1F50C, four bytes
      {"\xF4\x8F\xBF\xBF", true},              // U+10FFFF, the last code point
      {"Platine_\x81.brd", false},             // ü in code page 437
      {"Platine_\xFC.brd", false},             // ü in code page 1252
      {"\xC3", false},                         // cut short
      {"\xE6\x97", false},
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong "/" in three bytes
      {"\xED\xA0\x80", false},      // a surrogate, U+D800
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},  // a continuation byte on its own
      {"\xC3\x28", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_utf8(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace textio
