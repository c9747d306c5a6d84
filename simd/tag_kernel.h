// brdclone's tag marks, written once over a vector type V
// (simd/vector.h), with the definition byte by byte that the kernels are
// held to. A file of kernels (simd/kernels_<set>.cc) instantiates them for
// its instruction set; generator/tag_index.cc takes the definition.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/text_mode.h"
#include "simd/vector.h"
#include "simd/word.h"

namespace simd {

// What 64 bytes of a block hold, one bit a byte, each byte seen with its
// neighbours (a byte beyond the block counts as none of these).
struct TagWord {
  std::uint64_t letters = 0;  // V, C, G, N and D
  // The "-" of "N-", and the character after a "/" that is no digit, "N" or "/".
  std::uint64_t after_n_or_slash = 0;
  std::uint64_t vcc_gnd = 0;  // the last letter of "VCC" or "GND"
  // Ctrl-Z, a CR not followed by an LF, an LF that does not follow a CR, a
  // "/" followed by a CR.
  std::uint64_t hand_over = 0;
};

namespace {  // a copy for each file of kernels (simd/vector.h)

constexpr bool is_letter_of_a_run(unsigned char c) {
  return c == 'V' || c == 'C' || c == 'G' || c == 'N' || c == 'D';
}

// Where, in a block, the copy number goes when the tagging state is clear
// at the start of a stretch, and where the fast path must hand over to the
// rules. With every flag clear, the rules reduce to a look at neighbours:
// - "N-", and "/" followed by a character other than a digit, "N" or "/",
//   tag their second character;
// - the letters V, C, G, N and D form runs, and every other character clears
//   the VCC and GND flags; a run of one to three letters from a clear state
//   tags only as "VCC" or "GND" (on their last letter).
// A stretch is therefore sure while it has no longer run of those letters,
// no "/" before a CR (whose character is the LF after it), and no byte that
// the text mode changes: at each of these, a hand-over, the fast path hands
// over to the rules. tag_marks_of() gives the marks of byte i of the `n`
// bytes at `p` (bit 0 a tag, bit 1 a hand-over); a byte beyond them is none.
constexpr unsigned tag_marks_of(const unsigned char* p, std::size_t n, std::size_t i) {
  const auto at = [&](std::ptrdiff_t offset) -> int {
    const auto j = static_cast<std::ptrdiff_t>(i) + offset;
    return j >= 0 && static_cast<std::size_t>(j) < n ? p[j] : -1;
  };
  const auto letter = [&](std::ptrdiff_t offset) {
    const int c = at(offset);
    return c >= 0 && is_letter_of_a_run(static_cast<unsigned char>(c));
  };
  const unsigned char c = p[i];
  const int before = at(-1);
  const bool digit = c >= '0' && c <= '9';
  // "N-", and "/" with a character other than a digit, "N" or "/".
  const bool after_n_or_slash =
      (c == '-' && before == 'N') || (before == '/' && !digit && c != 'N' && c != '/');
  // "VCC" or "GND" as a run of letters of its own.
  const bool vcc_gnd =
      ((c == 'C' && before == 'C' && at(-2) == 'V') || (c == 'D' && before == 'N' && at(-2) == 'G')) &&
      !letter(-3);
  const bool changed = changed_by_text_mode(c, before, at(1));
  const bool slash_before_cr = c == '/' && at(1) == kCarriageReturn;
  // The first letter of a run of four letters or more.
  const bool long_run = letter(0) && !letter(-1) && letter(1) && letter(2) && letter(3);
  const bool tag = after_n_or_slash || vcc_gnd;
  const bool hand_over = changed || slash_before_cr || long_run;
  return (tag ? 1U : 0U) | (hand_over ? 2U : 0U);
}

// `x` moved up by `by` bits (1 to 3), the bits of `before` (the word
// before) coming in; and moved down, with the bits of `after`.
inline std::uint64_t up(std::uint64_t x, std::uint64_t before, int by) {
  return x << by | before >> (64 - by);
}
inline std::uint64_t down(std::uint64_t x, std::uint64_t after, int by) {
  return x >> by | after << (64 - by);
}

// The marks of a word from what it holds and the letters of the words on
// each side of it: "VCC" and "GND" tag as runs of their own; runs of four
// letters or more are the rules' own, from their first letter.
inline void finish(const TagWord& now, std::uint64_t letters_before, std::uint64_t letters_after,
                   std::uint64_t& tags, std::uint64_t& hand_overs) {
  const std::uint64_t b = now.letters;
  const std::uint64_t vcc_gnd = now.vcc_gnd & ~up(b, letters_before, 3);
  const std::uint64_t long_run = b & ~up(b, letters_before, 1) & down(b, letters_after, 1) &
                                 down(b, letters_after, 2) & down(b, letters_after, 3);
  tags = now.after_n_or_slash | vcc_gnd;
  hand_overs = now.hand_over | long_run;
}

// The letters of the three bytes before the word at `q` as the top bits of
// a word, and of the three after it as the low bits: all that finish()
// takes of the words on each side.
inline std::uint64_t letters_before(const unsigned char* q) {
  return std::uint64_t{is_letter_of_a_run(q[-1])} << 63 | std::uint64_t{is_letter_of_a_run(q[-2])} << 62 |
         std::uint64_t{is_letter_of_a_run(q[-3])} << 61;
}
inline std::uint64_t letters_after(const unsigned char* q) {
  return std::uint64_t{is_letter_of_a_run(q[kWordBytes])} |
         std::uint64_t{is_letter_of_a_run(q[kWordBytes + 1])} << 1 |
         std::uint64_t{is_letter_of_a_run(q[kWordBytes + 2])} << 2;
}

// The 64 bytes at `q`, V::kWidth at a time, each with its neighbours.
// Inlined, so that the vectors of a word stay in registers.
template <typename V>
[[gnu::always_inline]] inline TagWord tag_word(const unsigned char* q) {
  static_assert(kWordBytes % V::kWidth == 0, "a word is whole vectors");
  TagWord word;
  for (std::size_t at = 0; at < kWordBytes; at += V::kWidth) {
    const unsigned char* r = q + at;
    const auto v = V::load(r);
    const auto before = V::load(r - 1);
    const auto two_before = V::load(r - 2);
    const auto after = V::load(r + 1);
    const auto n = V::is(v, 'N');
    const auto c = V::is(v, 'C');
    const auto d = V::is(v, 'D');
    const auto n_before = V::is(before, 'N');
    const auto letters = any_of<V, 'V', 'C', 'G', 'N', 'D'>(v);
    // "/" to "9": a digit or "/".
    const auto after_n_or_slash =
        V::either(V::both(V::is(v, '-'), n_before),
                  V::but_not(V::is(before, '/'), V::either(V::in_range(v, '/', '9'), n)));
    const auto vcc = V::both(V::both(c, V::is(before, 'C')), V::is(two_before, 'V'));
    const auto gnd = V::both(V::both(d, n_before), V::is(two_before, 'G'));
    const auto changed = changed_by_text_mode<V>(v, before, after);
    const auto slash_cr = V::both(V::is(v, '/'), V::is(after, kCarriageReturn));
    word.letters |= V::bits(letters) << at;
    word.after_n_or_slash |= V::bits(after_n_or_slash) << at;
    word.vcc_gnd |= V::bits(V::either(vcc, gnd)) << at;
    word.hand_over |= V::bits(V::either(changed, slash_cr)) << at;
  }
  return word;
}

// The marks of words `first` to `last` of the block at `p`, each with
// kTagLookAround (3) bytes on either side of it in the block: each word is worked
// out, then finished with the letters of its neighbours, those of the word
// before it and of the word after it, which is worked out first.
template <typename V>
void mark_tag_words(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* tags,
                    std::uint64_t* hand_overs) {
  std::uint64_t before = letters_before(p + kWordBytes * first);
  TagWord now = tag_word<V>(p + kWordBytes * first);
  for (std::size_t w = first; w <= last; ++w) {
    const TagWord after =
        w < last ? tag_word<V>(p + kWordBytes * (w + 1)) : TagWord{letters_after(p + kWordBytes * w)};
    finish(now, before, after.letters, tags[w], hand_overs[w]);
    before = now.letters;
    now = after;
  }
}

}  // namespace
}  // namespace simd
