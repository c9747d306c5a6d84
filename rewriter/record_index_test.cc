#include "rewriter/record_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/kernels.h"

namespace brdpatch {
namespace {

TEST(RecordIndexTest, WhatIsMarked) {
  struct Case {
    std::string bytes;
    std::uint64_t scan;
    std::uint64_t fields;
  };
  const Case cases[] = {
      {"ab c", 0, 0b0100},
      {"T1 2", 0b0001, 0b0100},  // a record
      {"PART x", 0, 0b010000},   // a "T" that starts nothing comes out as it is
      {"TT1", 0b011, 0},         // the "T" before another is looked at, the second starts nothing
      {"T^", 0b11, 0b10},        // the end marker
      {"T\r1", 0b011, 0b010},    // a lone CR: the class is what follows it
      {"a\r\nb", 0, 0},          // CR LF is copied as it stands
      {"a\nb", 0b010, 0b010},    // a lone LF
      {"ab\r", 0b100, 0b100},    // a CR at the end of the block has no LF after it
      {"aT", 0b10, 0},           // nor a "T" anything after it
      {"a\x1A"
       "b",
       0b010, 0b010},  // Ctrl-Z
  };
  for (const Case& c : cases) {
    const auto [scan, fields] = textio::first_word_marks(simd::mark_bytes<simd::record_marks_of>, c.bytes);
    EXPECT_EQ(scan, c.scan) << testing::PrintToString(c.bytes);
    EXPECT_EQ(fields, c.fields) << testing::PrintToString(c.bytes);
  }
}

TEST(RecordIndexTest, EveryKernelMarksAsTheDefinition) {
  // Over an alphabet rich in the bytes that are marked.
  textio::expect_kernels_mark_random_blocks_alike(&simd::Implementation::mark_records,
                                                  simd::mark_bytes<simd::record_marks_of>, kRecordLookAround,
                                                  "T01^ \r\n\x1A"
                                                  "ab");
}

}  // namespace
}  // namespace brdpatch
