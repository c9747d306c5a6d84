// Fuzz target: the tagging copy of brdclone over several copies, with the
// flags carried from one copy to the next, made one by one and together.
//
// Input: one byte for the copy count (1 to 9) and the kernel that inserts
// the numbers, then a PiecedSource (testing/fuzz_input.h).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/copy_tagged.h"
#include "testing/fuzz_input.h"
#include "testing/text_model.h"

using textio::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textio::PiecedSource source;
  if (!textio::pieced_source(data, size, 1, source)) return 0;
  const auto [chunk, bytes] = source;
  const char count = static_cast<char>('1' + data[0] % 9);
  const simd::Implementation& implementation = textio::fuzzed_implementation(size);
  const std::string text = textio::decoded_text(bytes);
  const bool has_pattern_letter = text.find_first_of("N/VG") != std::string::npos;

  brdclone::TagFlags flags;
  brdclone::TagFlags filter_flags;  // those of copy_tagged_plain()
  brdclone::TagFlags rule_flags;    // those of tag_step() alone
  std::vector<std::string> copies;
  for (char n = count; n > '0'; --n) {
    textio::SourceStream s_ptr(bytes, chunk);
    textio::Bytes copy;
    textio::DestStream d_ptr(&copy, textio::DestStream::kMinBlock + chunk);
    brdclone::copy_tagged(s_ptr, d_ptr, n, flags, implementation);
    require(d_ptr.close());

    // The fast path writes what the character-by-character filter writes.
    textio::SourceStream plain_source(bytes, chunk);
    textio::Bytes plain;
    textio::DestStream plain_dest(&plain, textio::DestStream::kMinBlock + chunk);
    brdclone::copy_tagged_plain(plain_source, plain_dest, n, filter_flags);
    require(plain_dest.close());
    require(copy.view() == plain.view());
    require(flags == filter_flags);

    // The same copy one character at a time through the rules, with no bulk
    // copy: the copy number goes right after each character that completes
    // a pattern.
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      expected.push_back(c);
      brdclone::tag_step(rule_flags, static_cast<unsigned char>(c));
      if (rule_flags.replace == 1) {
        rule_flags.replace = 0;
        expected.push_back(n);
        // Only the end of a pattern is tagged: "N-", "VCC", "GND", or the
        // character after a slash (which may end the previous copy).
        require(c == '-' || c == 'C' || c == 'D' || i == 0 || text[i - 1] == '/');
      }
    }
    require(copy.view() == textio::encoded_text(expected));
    require(flags == rule_flags);
    require(flags.replace == 0);

    // Without any pattern letter nothing is added.
    if (!has_pattern_letter) require(copy.view() == textio::encoded_text(text));
    copies.emplace_back(copy.view());
  }

  // Together, as brdclone makes them: as many in one pass as come out alike,
  // then the rest again.
  std::vector<unsigned char> numbers;
  for (char n = count; n > '0'; --n) numbers.push_back(static_cast<unsigned char>(n));
  brdclone::TagFlags together_flags;
  for (std::size_t made = 0; made < numbers.size();) {
    const std::span<const unsigned char> rest = std::span(numbers).subspan(made);
    std::vector<textio::Bytes> sinks(rest.size());
    std::vector<textio::SharedOutput> outputs(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
      outputs[i].sink = &sinks[i];
      outputs[i].own = rest[i];
    }
    textio::SourceStream s_ptr(bytes, chunk);
    textio::DestStream d_ptr(std::span<textio::SharedOutput>(outputs), textio::DestStream::kMinBlock + chunk);
    const bool alike = brdclone::copy_tagged_together(s_ptr, d_ptr, rest, together_flags, implementation);
    require(d_ptr.close());
    for (std::size_t i = 0; i < (alike ? rest.size() : 1); ++i, ++made)
      require(sinks[i].view() == copies[made]);
  }
  require(together_flags == flags);
  return 0;
}
