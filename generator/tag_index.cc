#include "generator/tag_index.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "textio/block.h"
#include "textio/text_mode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace brdclone {

namespace {

using textio::kCarriageReturn;
using textio::kCtrlZ;

// What 64 bytes of a block hold, one bit a byte, each byte seen with its
// neighbours (a byte beyond the block counts as none of these).
struct Word {
  std::uint64_t letters = 0;  // V, C, G, N and D
  std::uint64_t rule_a = 0;   // the "-" of "N-", and the character after a "/" that is no digit, "N" or "/"
  std::uint64_t vcc_gnd = 0;  // the last letter of "VCC" or "GND"
  std::uint64_t stop =
      0;  // Ctrl-Z, a CR not followed by an LF, an LF that does not follow a CR, a "/" followed by a CR
};

bool is_letter_of_a_run(unsigned char c) { return c == 'V' || c == 'C' || c == 'G' || c == 'N' || c == 'D'; }

// The definition, byte by byte, for word `w` of the `n` bytes at `p`.
Word word_one_by_one(const unsigned char* p, std::size_t n, std::size_t w) {
  Word word;
  const auto at = [&](std::size_t i, int offset) -> int {
    const auto j = static_cast<std::ptrdiff_t>(i) + offset;
    return j >= 0 && static_cast<std::size_t>(j) < n ? p[j] : -1;
  };
  for (std::size_t i = w * 64; i < n && i < w * 64 + 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    const unsigned char c = p[i];
    const int before = at(i, -1);
    const int two_before = at(i, -2);
    const int after = at(i, 1);
    const bool digit = c >= '0' && c <= '9';
    if (is_letter_of_a_run(c)) word.letters |= bit;
    if ((c == '-' && before == 'N') || (before == '/' && !digit && c != 'N' && c != '/')) word.rule_a |= bit;
    if ((c == 'C' && before == 'C' && two_before == 'V') ||
        (c == 'D' && before == 'N' && two_before == 'G')) {
      word.vcc_gnd |= bit;
    }
    if (c == kCtrlZ || (c == kCarriageReturn && after != '\n') || (c == '\n' && before != kCarriageReturn) ||
        (c == '/' && after == kCarriageReturn)) {
      word.stop |= bit;
    }
  }
  return word;
}

// `x` moved up by `by` bits (1 to 3), the bits of `before` (the word
// before) coming in; and moved down, with the bits of `after`.
std::uint64_t up(std::uint64_t x, std::uint64_t before, int by) { return x << by | before >> (64 - by); }
std::uint64_t down(std::uint64_t x, std::uint64_t after, int by) { return x >> by | after << (64 - by); }

// The marks of a word from what it holds and the letters of the words on
// each side of it: "VCC" and "GND" tag as runs of their own; runs of four
// letters or more are the rules' own, from their first letter.
void finish(const Word& now, std::uint64_t letters_before, std::uint64_t letters_after, std::uint64_t& tags,
            std::uint64_t& stops) {
  const std::uint64_t b = now.letters;
  const std::uint64_t vcc_gnd = now.vcc_gnd & ~up(b, letters_before, 3);
  const std::uint64_t long_run = b & ~up(b, letters_before, 1) & down(b, letters_after, 1) &
                                 down(b, letters_after, 2) & down(b, letters_after, 3);
  tags = now.rule_a | vcc_gnd;
  stops = now.stop | long_run;
}

// The definition: each word byte by byte, then the runs of its letters.
void mark_one_by_one(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops) {
  const std::size_t words = (n + 63) / 64;
  Word now = word_one_by_one(p, n, 0);
  std::uint64_t letters_before = 0;
  for (std::size_t w = 0; w < words; ++w) {
    const Word after = w + 1 < words ? word_one_by_one(p, n, w + 1) : Word{};
    finish(now, letters_before, after.letters, tags[w], stops[w]);
    letters_before = now.letters;
    now = after;
  }
}

// The words from 1 to this one have three bytes before them and three after
// them in the block: the fast ways look that far.
std::size_t last_inner_word(std::size_t n) { return n < 67 ? 0 : (n - 67) / 64; }

#if defined(__x86_64__)
// A part of a word, as the SIMD ways find it: the fields of Word, one bit a
// byte of the part.
struct Part {
  unsigned letters, rule_a, vcc_gnd, stop;
};

// The word put together from its parts, each 64 / kParts bytes.
template <std::size_t kParts>
Word join(const Part (&parts)[kParts]) {
  constexpr int kWidth = 64 / kParts;
  Word word;
  for (std::size_t i = 0; i < kParts; ++i) {
    const int at = kWidth * static_cast<int>(i);
    word.letters |= std::uint64_t{parts[i].letters} << at;
    word.rule_a |= std::uint64_t{parts[i].rule_a} << at;
    word.vcc_gnd |= std::uint64_t{parts[i].vcc_gnd} << at;
    word.stop |= std::uint64_t{parts[i].stop} << at;
  }
  return word;
}

// Every x86-64 processor has SSE2: the sixteen bytes at `q`, each with its
// neighbours.
inline __attribute__((always_inline)) Part part_sse2(const unsigned char* q) {
  const auto is = [](__m128i v, unsigned char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)));
  };
  const auto bits = [](__m128i found) { return static_cast<unsigned>(_mm_movemask_epi8(found)); };
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 1));
  const __m128i two_before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 2));
  const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
  // "/" to "9" (a digit or "/"): the byte is itself when held between them.
  const __m128i slash_to_nine =
      _mm_cmpeq_epi8(_mm_max_epu8(_mm_min_epu8(v, _mm_set1_epi8('9')), _mm_set1_epi8('/')), v);
  const __m128i n = is(v, 'N');
  const __m128i c = is(v, 'C');
  const __m128i d = is(v, 'D');
  const __m128i n_before = is(before, 'N');
  const __m128i letters =
      _mm_or_si128(_mm_or_si128(is(v, 'V'), c), _mm_or_si128(_mm_or_si128(is(v, 'G'), n), d));
  const __m128i rule_a = _mm_or_si128(_mm_and_si128(is(v, '-'), n_before),
                                      _mm_andnot_si128(_mm_or_si128(slash_to_nine, n), is(before, '/')));
  const __m128i vcc = _mm_and_si128(_mm_and_si128(c, is(before, 'C')), is(two_before, 'V'));
  const __m128i gnd = _mm_and_si128(_mm_and_si128(d, n_before), is(two_before, 'G'));
  const __m128i odd =
      _mm_or_si128(is(v, kCtrlZ), _mm_or_si128(_mm_andnot_si128(is(after, '\n'), is(v, kCarriageReturn)),
                                               _mm_andnot_si128(is(before, kCarriageReturn), is(v, '\n'))));
  const __m128i slash_cr = _mm_and_si128(is(v, '/'), is(after, kCarriageReturn));
  return {bits(letters), bits(rule_a), bits(_mm_or_si128(vcc, gnd)), bits(_mm_or_si128(odd, slash_cr))};
}

// The letters of the three bytes before the word at `q` as the top bits of
// a word, and of the three after it as the low bits: all that finish()
// takes of the words on each side.
std::uint64_t letters_before(const unsigned char* q) {
  return std::uint64_t{is_letter_of_a_run(q[-1])} << 63 | std::uint64_t{is_letter_of_a_run(q[-2])} << 62 |
         std::uint64_t{is_letter_of_a_run(q[-3])} << 61;
}
std::uint64_t letters_after(const unsigned char* q) {
  return std::uint64_t{is_letter_of_a_run(q[64])} | std::uint64_t{is_letter_of_a_run(q[65])} << 1 |
         std::uint64_t{is_letter_of_a_run(q[66])} << 2;
}

// The marks of words `first` to `last` (inner words) of the block at `p`,
// each word worked out by `word_at`, then finished with the letters of its
// neighbours: those of the word before it, and of the word after it, which
// is worked out first.
template <typename WordAt>
inline __attribute__((always_inline)) void finish_words(const unsigned char* p, std::size_t first,
                                                        std::size_t last, std::uint64_t* tags,
                                                        std::uint64_t* stops, WordAt word_at) {
  std::uint64_t before = letters_before(p + 64 * first);
  Word now = word_at(p + 64 * first);
  for (std::size_t w = first; w <= last; ++w) {
    const Word after = w < last ? word_at(p + 64 * (w + 1)) : Word{letters_after(p + 64 * w)};
    finish(now, before, after.letters, tags[w], stops[w]);
    before = now.letters;
    now = after;
  }
}

Word word_sse2(const unsigned char* q) {
  const Part parts[4] = {part_sse2(q), part_sse2(q + 16), part_sse2(q + 32), part_sse2(q + 48)};
  return join(parts);
}

__attribute__((flatten)) void words_sse2(const unsigned char* p, std::size_t first, std::size_t last,
                                         std::uint64_t* tags, std::uint64_t* stops) {
  finish_words(p, first, last, tags, stops, word_sse2);
}

__attribute__((target("avx2"))) inline __m256i is_avx2(__m256i v, unsigned char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c)));
}

// The same with AVX2, thirty-two bytes at a time, where the processor has it.
__attribute__((target("avx2"), always_inline)) inline Part part_avx2(const unsigned char* q) {
  const auto is = is_avx2;
  const auto bits = [](__m256i found) __attribute__((target("avx2"))) {
    return static_cast<unsigned>(_mm256_movemask_epi8(found));
  };
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
  const __m256i two_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 2));
  const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
  const __m256i slash_to_nine =
      _mm256_cmpeq_epi8(_mm256_max_epu8(_mm256_min_epu8(v, _mm256_set1_epi8('9')), _mm256_set1_epi8('/')), v);
  const __m256i n = is(v, 'N');
  const __m256i c = is(v, 'C');
  const __m256i d = is(v, 'D');
  const __m256i n_before = is(before, 'N');
  const __m256i letters =
      _mm256_or_si256(_mm256_or_si256(is(v, 'V'), c), _mm256_or_si256(_mm256_or_si256(is(v, 'G'), n), d));
  const __m256i rule_a =
      _mm256_or_si256(_mm256_and_si256(is(v, '-'), n_before),
                      _mm256_andnot_si256(_mm256_or_si256(slash_to_nine, n), is(before, '/')));
  const __m256i vcc = _mm256_and_si256(_mm256_and_si256(c, is(before, 'C')), is(two_before, 'V'));
  const __m256i gnd = _mm256_and_si256(_mm256_and_si256(d, n_before), is(two_before, 'G'));
  const __m256i odd = _mm256_or_si256(
      is(v, kCtrlZ), _mm256_or_si256(_mm256_andnot_si256(is(after, '\n'), is(v, kCarriageReturn)),
                                     _mm256_andnot_si256(is(before, kCarriageReturn), is(v, '\n'))));
  const __m256i slash_cr = _mm256_and_si256(is(v, '/'), is(after, kCarriageReturn));
  return {bits(letters), bits(rule_a), bits(_mm256_or_si256(vcc, gnd)), bits(_mm256_or_si256(odd, slash_cr))};
}

__attribute__((target("avx2"))) inline Word word_avx2(const unsigned char* q) {
  const Part parts[2] = {part_avx2(q), part_avx2(q + 32)};
  return join(parts);
}

__attribute__((target("avx2"), flatten)) void words_avx2(const unsigned char* p, std::size_t first,
                                                         std::size_t last, std::uint64_t* tags,
                                                         std::uint64_t* stops) {
  finish_words(p, first, last, tags, stops, word_avx2);
}

#endif

// The marks of words `first` to `last` (inner words) of the block at `p`,
// the way given.
void inner_words(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* tags,
                 std::uint64_t* stops, textio::MarkWay way) {
  switch (way) {
#if defined(__x86_64__)
    case textio::MarkWay::kAvx2:
      return words_avx2(p, first, last, tags, stops);
    case textio::MarkWay::kSse2:
      return words_sse2(p, first, last, tags, stops);
#endif
    default:
      // The one-by-one way marks whole blocks itself (mark_one_by_one).
      assert(false && "no inner words to mark this way");
      return;
  }
}

// The marks of word `w` of the `n` bytes at `p`, at an edge of the block:
// the bytes it looks at are first copied out, with zeros for those beyond
// the block (none of the bytes the rules look at), and marked there.
void edge_word(const unsigned char* p, std::size_t n, std::size_t w, std::uint64_t* tags,
               std::uint64_t* stops, textio::MarkWay way) {
  unsigned char around[3 * 64] = {};
  const std::size_t from = w * 64 < 3 ? 0 : w * 64 - 3;
  const std::size_t to = n < w * 64 + 67 ? n : w * 64 + 67;
  std::memcpy(around + 64 + from - w * 64, p + from, to - from);
  std::uint64_t edge_tags[2];
  std::uint64_t edge_stops[2];
  inner_words(around, 1, 1, edge_tags, edge_stops, way);
  // Beyond the block, nothing is marked.
  const std::uint64_t in_block = n < w * 64 + 64 ? (std::uint64_t{1} << (n - w * 64)) - 1 : ~std::uint64_t{0};
  tags[w] = edge_tags[1] & in_block;
  stops[w] = edge_stops[1] & in_block;
}

}  // namespace

TagIndex::TagIndex()
    : tags_(std::make_unique<std::uint64_t[]>(textio::MarkedBlock::kWords)),
      stops_(std::make_unique<std::uint64_t[]>(textio::MarkedBlock::kWords)) {}

bool TagIndex::may_leave_state(unsigned char c) {
  return c == 'V' || c == 'C' || c == 'G' || c == 'N' || c == 'D' || c == '/';
}

void TagIndex::mark(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops,
                    textio::MarkWay way) {
  way = textio::way_to_mark(way);
  if (way == textio::MarkWay::kOneByOne) return mark_one_by_one(p, n, tags, stops);
  const std::size_t words = (n + 63) / 64;
  const std::size_t last_inner = last_inner_word(n);
  if (words > 0) edge_word(p, n, 0, tags, stops, way);
  if (last_inner >= 1) inner_words(p, 1, last_inner, tags, stops, way);
  for (std::size_t w = last_inner + 1; w < words; ++w) edge_word(p, n, w, tags, stops, way);
}

void TagIndex::index(const textio::SourceStream& fs) {
  if (!block_.is_current(fs)) mark(block_.base(), block_.size(), tags_.get(), stops_.get());
}

}  // namespace brdclone
