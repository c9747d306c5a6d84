// Fuzz target: the tagging copy of brdclone over several copies, with the
// flags carried from one copy to the next.
//
// Input: one byte for the copy count (1 to 9) and the way of inserting the
// numbers, then a PiecedSource (textio/fuzz_input.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "generator/copy_tagged.h"
#include "testing/fuzz_input.h"
#include "testing/text_model.h"

using textio::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textio::PiecedSource source;
  if (!textio::pieced_source(data, size, 1, source)) return 0;
  const auto [chunk, bytes] = source;
  const char count = static_cast<char>('1' + data[0] % 9);
  constexpr textio::InsertWay kWays[] = {textio::InsertWay::kExpand, textio::InsertWay::kShuffle,
                                         textio::InsertWay::kMoves};
  const textio::InsertWay asked = kWays[data[0] / 9 % 3];
  const textio::InsertWay way = textio::can_insert(asked) ? asked : textio::InsertWay::kMoves;
  const std::string text = textio::decoded_text(bytes);
  const bool has_pattern_letter = text.find_first_of("N/VG") != std::string::npos;

  brdclone::TagFlags flags;
  brdclone::TagFlags plain_flags;
  brdclone::TagFlags by_steps_flags;
  for (char n = count; n > '0'; --n) {
    textio::SourceStream s_ptr(bytes, chunk);
    textio::Bytes copy;
    textio::DestStream d_ptr(&copy, textio::DestStream::kMinBlock + chunk);
    brdclone::copy_tagged(s_ptr, d_ptr, n, flags, way);
    require(d_ptr.close());

    // The fast path writes what the steps alone write.
    textio::SourceStream by_steps_source(bytes, chunk);
    textio::Bytes by_steps;
    textio::DestStream by_steps_dest(&by_steps, textio::DestStream::kMinBlock + chunk);
    brdclone::copy_tagged_by_steps(by_steps_source, by_steps_dest, n, by_steps_flags);
    require(by_steps_dest.close());
    require(copy.view() == by_steps.view());
    require(flags == by_steps_flags);

    // The same copy one character at a time through the rules, with no bulk
    // copy: the copy number goes right after each character that completes
    // a pattern.
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      expected.push_back(c);
      brdclone::tag_step(plain_flags, static_cast<unsigned char>(c));
      if (plain_flags.replace == 1) {
        plain_flags.replace = 0;
        expected.push_back(n);
        // Only the end of a pattern is tagged: "N-", "VCC", "GND", or the
        // character after a slash (which may end the previous copy).
        require(c == '-' || c == 'C' || c == 'D' || i == 0 || text[i - 1] == '/');
      }
    }
    require(copy.view() == textio::encoded_text(expected));
    require(flags == plain_flags);
    require(flags.replace == 0);

    // Without any pattern letter nothing is added.
    if (!has_pattern_letter) require(copy.view() == textio::encoded_text(text));
  }
  return 0;
}
