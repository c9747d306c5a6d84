#include "generator/tag_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/kernels.h"

namespace brdclone {
namespace {

TEST(TagIndexTest, TagsAndHandOvers) {
  struct Case {
    std::string bytes;
    std::uint64_t tags;
    std::uint64_t hand_overs;
  };
  const Case cases[] = {
      {"ab", 0, 0},
      {"N-1", 0b010, 0},
      {"/A1 /1 //x", 0b1000000010, 0},  // "/" tags a character other than a digit, "N" or "/"
      {"/N-", 0b100, 0},                // "N" after "/" starts "N-" instead
      {" VCC GND ", 0b010001000, 0},
      {"VC C", 0, 0},
      {"VCGC x", 0, 0b1},          // a run of four letters: the rules take it
      {"/\r\nx", 0b0010, 0b0001},  // "/" before a CR: its character is the LF
      {"a\rb", 0, 0b010},          // a lone CR
      {"a\r\nb", 0, 0},            // a CR LF is copied as it stands
      {"a\x1A", 0, 0b10},
  };
  for (const Case& c : cases) {
    const auto [tags, hand_overs] = textio::first_word_marks(simd::mark_bytes<simd::tag_marks_of>, c.bytes);
    EXPECT_EQ(tags, c.tags) << testing::PrintToString(c.bytes);
    EXPECT_EQ(hand_overs, c.hand_overs) << testing::PrintToString(c.bytes);
  }
}

TEST(TagIndexTest, EveryKernelMarksAsTheDefinition) {
  // Over an alphabet rich in the letters of the patterns.
  textio::expect_kernels_mark_random_blocks_alike(&simd::Implementation::mark_tags,
                                                  simd::mark_bytes<simd::tag_marks_of>, kTagLookAround,
                                                  "VCGND/-09\r\n\x1A"
                                                  "ab ");
}

}  // namespace
}  // namespace brdclone
