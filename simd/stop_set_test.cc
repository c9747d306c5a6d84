/*
 * Holds the two ways of looking at a sixteen-byte window, the vector one and the byte-by-byte
 * definition, to the same bit masks. A table of short windows fixes the expected masks by hand for
 * both; random windows then compare the two with each other, which tells them apart only in a
 * build with SSE2.
 */
#include "simd/stop_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace simd {
namespace {

using ScanStops = StopSet<'T', '^'>;
using PatternStops = StopSet<'N', '/', 'V', 'G'>;

// Points into the string's own buffer, so the string must outlive the pointer and hold a full
// window.
const unsigned char* bytes_of(const std::string& window) {
  return reinterpret_cast<const unsigned char*>(window.data());
}

TEST(StopSetTest, LookAtAWindow) {
  struct Case {
    std::string bytes;  // the start of the window; the rest is plain
    unsigned ends;
    unsigned looks;
    const char* what;
  };
  // Bit i stands for byte i: in "abc^T" the stops are bytes 3 and 4, so 0x8 | 0x10 = 0x18.
  const Case cases[] = {
      {"", 0, 0, "plain text"},
      {"T", 0x1, 0x1, "a stop first"},
      {"abc^T", 0x18, 0x18, "two stops"},
      {"a\x1A", 0x2, 0x2, "a Ctrl-Z ends the copy"},
      {"a\r\nb", 0, 0, "CR LF is copied as it stands"},
      {"a\rb", 0, 0x2, "a lone CR"},
      {"a\nb", 0, 0x2, "a lone LF"},
      {"\n", 0, 0x1, "an LF first, whose CR (if any) was in the window before"},
      {std::string(15, 'a') + "\r", 0, 0x8000, "a CR last, whose LF is in the next window"},
      {"\r\r\n", 0, 0x1, "CR CR LF: the first CR is lone"},
      {"\r\n\n", 0, 0x4, "CR LF LF: the second LF is lone"},
      {"\n\r", 0, 0x3, "LF CR"},
      {std::string("\0\x01\t\x7F\x80\xFF t", 8), 0, 0, "other control and high bytes, other letters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string window = c.bytes;
    window.resize(ScanStops::kWindow, 'a');
    EXPECT_EQ(ScanStops::ends_in(bytes_of(window)), c.ends);
    EXPECT_EQ(ScanStops::looks_in(bytes_of(window)), c.looks);
    EXPECT_EQ(ScanStops::ends_in_one_by_one(bytes_of(window)), c.ends);
    EXPECT_EQ(ScanStops::looks_in_one_by_one(bytes_of(window)), c.looks);
  }
}

// The look made sixteen bytes at a time finds exactly what the definition
// finds one byte at a time.
template <typename Stops>
void expect_look_as_defined(const std::string& alphabet, unsigned seed) {
  std::mt19937 random(seed);
  std::string window(Stops::kWindow, ' ');
  for (int i = 0; i < 200000; ++i) {
    // A small alphabet makes CR LF pairs, and halves of them at the window's edges, turn up often.
    for (char& c : window) c = alphabet[random() % alphabet.size()];
    const unsigned char* p = bytes_of(window);
    ASSERT_EQ(Stops::ends_in(p), Stops::ends_in_one_by_one(p)) << testing::PrintToString(window);
    ASSERT_EQ(Stops::looks_in(p), Stops::looks_in_one_by_one(p)) << testing::PrintToString(window);
  }
}

TEST(StopSetTest, LookAgreesWithItsDefinition) {
  // Near misses are mixed in: 0x8D is a CR with the high bit set, as 0xCE is an "N".
  expect_look_as_defined<ScanStops>(std::string("T^t\r\n\x1A \x0B\x8D", 9), 1);
  expect_look_as_defined<PatternStops>(std::string("N/VGn-\r\n\x1A\xCE", 10), 2);
}

TEST(StopSetTest, EndsCopy) {
  for (int c = -1; c < 256; ++c) {
    EXPECT_EQ(PatternStops::ends_copy(c), c == 'N' || c == '/' || c == 'V' || c == 'G' || c == 0x1A) << c;
  }
}

}  // namespace
}  // namespace simd
