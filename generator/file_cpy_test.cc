/*
 * Compares copy names with literal expected ones, over short edge cases and a name of more than
 * 300 characters.
 */
#include "generator/file_cpy.h"

#include <gtest/gtest.h>

#include <string>

namespace brdclone {
namespace {

TEST(FileCpyTest, NumberGoesBeforeEveryDot) {
  struct Case {
    const char* source;
    char num;
    const char* copy;
  };
  const Case cases[] = {
      {"board.brd", '3', "board3.brd"},
      {"a.b.c", '2', "a2.b2.c"},
      {"board", '1', "board"},
      {".brd", '4', "4.brd"},
      {"board.", '5', "board5."},
      {"../boards/x.brd", '2', "2.2./boards/x2.brd"},  // the directory part too
      {"", '1', ""},
  };
  // One buffer serves every case and starts out filled, so a name appended to old content instead
  // of replacing it would fail.
  textio::Bytes dest("left over from an earlier copy");
  for (const Case& c : cases) {
    file_cpy(c.source, dest, c.num);
    EXPECT_EQ(dest.view(), c.copy);
  }
}

TEST(FileCpyTest, LongNames) {
  textio::Bytes dest;
  file_cpy(std::string(300, 'x') + ".brd", dest, '9');
  EXPECT_EQ(dest.view(), std::string(300, 'x') + "9.brd");
}

}  // namespace
}  // namespace brdclone
