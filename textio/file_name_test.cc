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

TEST(FileNameTest, ShownName) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"board.brd", "board.brd"},
      {"it's a board.brd", "it's a board.brd"},  // a plain name stays as it is, quote and all
      {"back\\slash", "back\\slash"},
      {"plaque_\xC3\xA9.brd", "plaque_\xC3\xA9.brd"},  // UTF-8 is shown as it is
      {"", ""},
      {"\x1B[31mgone.brd", "'\\033[31mgone.brd'"},  // ESC
      {"bell\a.brd", "'bell\\007.brd'"},
      {"line\r.brd", "'line\\015.brd'"},
      {"del\x7F", "'del\\177'"},
      {"csi\x9B"
       "2J",
       "'csi\\2332J'"},  // the 8-bit CSI, no UTF-8
      {"c1\xC2\x9B"
       "2J",
       "'c1\\302\\2332J'"},                         // U+009B, the same in UTF-8
      {"Platine_\xFC.brd", "'Platine_\\374.brd'"},  // code page 1252
      {"\xC3", "'\\303'"},                          // cut short
      {"it's\x1B", "'it\\'s\\033'"},                // quoted: its quote and backslash escaped
      {"a\\b\n", "'a\\\\b\\012'"},
      {"\xC3\xA9\x1B", "'\xC3\xA9\\033'"},
      // What would read as more than a name after "brdpatch: ".
      {"demo.brd ", "'demo.brd '"},
      {" demo.brd", "' demo.brd'"},
      {"in the middle.brd", "in the middle.brd"},
      {"x: Permission denied", "'x: Permission denied'"},
      {"a:b", "'a:b'"},
      // The bytes on either side of what is shown as it is.
      {"x\x1F", "'x\\037'"},
      {"x x", "x x"},
      {"x~", "x~"},
      {"x\x7F", "'x\\177'"},
      {"x\x80", "'x\\200'"},           // no UTF-8
      {"x\xC2\x80", "'x\\302\\200'"},  // U+0080, a control character
      {"x\xC2\x9F", "'x\\302\\237'"},  // U+009F, the last of them
      {"x\xC2\xA0", "x\xC2\xA0"},      // U+00A0, no control character
      // A name too long to read is cut, not inside a character.
      {std::string(1023, 'a') + "\xC3\xA9" + std::string(5, 'b'),
       std::string(1023, 'a') + "... (cut short: 1030 bytes in all)"},
      {std::string(100000, 'n'), std::string(1024, 'n') + "... (cut short: 100000 bytes in all)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_name(c.name).view(), c.shown) << testing::PrintToString(c.name);
  }
}

TEST(FileNameTest, WindowsNameRefusal) {
  struct Case {
    std::string name;
    bool refused;
  };
  const Case cases[] = {
      {"board1.brd", false},
      {"example:.brd", true},   // the stream ".brd" of the file "example"
      {"b:.brd", false},        // the file ".brd" on the drive B:
      {"C:board1.brd", false},  // a drive letter before the whole name
      {"C:\\boards\\board1.brd", false},
      {"boards\\x:y\\board1.brd", false},  // only the last part is the output's
      {"sub/a:b", true},
      {"com1.brd", true},  // the serial port, whatever follows the first dot
      {"COM9", true},
      {"Lpt3.x.brd", true},
      {"con.brd", true},
      {"sub/nul.brd", true},
      {"dir\\aux", true},
      {"prn .brd", true},  // the spaces before the dot are no part of it
      {"com0.brd", false},
      {"com10.brd", false},
      {"com.brd", false},
      {"console.brd", false},
      {"xcon.brd", false},
      {"con1.brd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!windows_name_refusal(c.name).empty(), c.refused) << c.name;
  }
}

}  // namespace
}  // namespace textio
