/*
 * Checks hidden_name() first with a fixed suffix, so that whole names can be compared and the cut
 * seen, then with the real one, whose length, characters and change between attempts are tested.
 */
#include "textio/hidden_name.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/output_file_hooks.h"

namespace textio {
namespace {

void fixed_suffix(Bytes& name, unsigned) { name.append("XXXXXX"); }

TEST(HiddenNameTest, CutsTheNameAtACharacter) {
  struct Case {
    std::string base;
    std::size_t room;
    std::string hidden;
  };
  // Room counts bytes here: for éé and 3, byte 3 is a continuation byte, so the cut steps back to
  // 2, where the second é starts.
  const Case cases[] = {
      {"out.brd", 247, ".out.brd.XXXXXX"},
      {"out.brd", 7, ".out.brd.XXXXXX"},
      {"out.brd", 3, ".out.XXXXXX"},
      {"out.brd", 0, "..XXXXXX"},
      {"\xC3\xA9\xC3\xA9", 3, ".\xC3\xA9.XXXXXX"},  // éé: not half the second
      {"\xF0\x9F\x94\x8C!", 3, "..XXXXXX"},         // U+1F50C, four bytes
      {"ab\x80\x80\x80", 4, ".a.XXXXXX"},           // stray continuation bytes, taken with the "b"
  };
  const StandIn stand_in(append_suffix_call, fixed_suffix);
  for (const Case& c : cases) {
    EXPECT_EQ(hidden_name(c.base, c.room, 0).view(), c.hidden)
        << testing::PrintToString(c.base) << " " << c.room;
  }
}

TEST(HiddenNameTest, SuffixDiffersFromAttemptToAttemptInOneCase) {
  const Bytes first = hidden_name("out.brd", 247, 0);
  const Bytes second = hidden_name("out.brd", 247, 1);
  EXPECT_NE(first.view(), second.view());
  for (const Bytes* name : {&first, &second}) {
    // The base fits its room uncut, so ".out.brd." takes 1 + 7 + 1 = 9 bytes before the suffix.
    const std::string_view suffix = name->view().substr(9);
    ASSERT_EQ(suffix.size(), 6U) << name->view();
    for (const char c : suffix) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << name->view();
  }
}

}  // namespace
}  // namespace textio
