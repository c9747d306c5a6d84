#include "generator/tag_index.h"

#include <bit>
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
  std::uint64_t letters = 0;   // V, C, G, N and D
  std::uint64_t rule_a = 0;    // the "-" of "N-", and the character after a "/" that is no digit, "N" or "/"
  std::uint64_t vcc_gnd = 0;   // the last letter of "VCC" or "GND"
  std::uint64_t odd = 0;       // Ctrl-Z, a CR not followed by an LF, an LF that does not follow a CR
  std::uint64_t slash_cr = 0;  // a "/" followed by a CR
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
    if (c == kCtrlZ || (c == kCarriageReturn && after != '\n') || (c == '\n' && before != kCarriageReturn)) {
      word.odd |= bit;
    }
    if (c == '/' && after == kCarriageReturn) word.slash_cr |= bit;
  }
  return word;
}

// The words from 1 to this one have two bytes before them and one after
// them in the block.
std::size_t last_inner_word(std::size_t n) { return n < 65 ? 0 : (n - 65) / 64; }

#if defined(__x86_64__)
// Words `first` to `last` of the block at `p`, into `out`. Every x86-64
// processor has SSE2: sixteen bytes at a time, with their neighbours.
void words_sse2(const unsigned char* p, std::size_t first, std::size_t last, Word* out) {
  const auto is = [](__m128i v, unsigned char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)));
  };
  const auto bits = [](__m128i found) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found)));
  };
  for (std::size_t w = first; w <= last; ++w) {
    Word word;
    for (std::size_t part = 0; part < 4; ++part) {
      const unsigned char* q = p + 64 * w + 16 * part;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 1));
      const __m128i two_before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 2));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
      // '0' to '9': the byte less '0', its top bit flipped, is below -118 as a signed byte.
      const __m128i digit = _mm_cmplt_epi8(
          _mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), _mm_set1_epi8(-128)), _mm_set1_epi8(-128 + 10));
      const __m128i n = is(v, 'N');
      const __m128i slash = is(v, '/');
      const __m128i cr = is(v, kCarriageReturn);
      const __m128i letters = _mm_or_si128(_mm_or_si128(is(v, 'V'), is(v, 'C')),
                                           _mm_or_si128(_mm_or_si128(is(v, 'G'), n), is(v, 'D')));
      const __m128i rule_a =
          _mm_or_si128(_mm_and_si128(is(v, '-'), is(before, 'N')),
                       _mm_andnot_si128(_mm_or_si128(digit, _mm_or_si128(n, slash)), is(before, '/')));
      const __m128i vcc = _mm_and_si128(_mm_and_si128(is(v, 'C'), is(before, 'C')), is(two_before, 'V'));
      const __m128i gnd = _mm_and_si128(_mm_and_si128(is(v, 'D'), is(before, 'N')), is(two_before, 'G'));
      const __m128i odd = _mm_or_si128(
          is(v, kCtrlZ), _mm_or_si128(_mm_andnot_si128(is(after, '\n'), cr),
                                      _mm_andnot_si128(is(before, kCarriageReturn), is(v, '\n'))));
      const auto at = static_cast<int>(16 * part);
      word.letters |= bits(letters) << at;
      word.rule_a |= bits(rule_a) << at;
      word.vcc_gnd |= bits(_mm_or_si128(vcc, gnd)) << at;
      word.odd |= bits(odd) << at;
      word.slash_cr |= bits(_mm_and_si128(slash, is(after, kCarriageReturn))) << at;
    }
    out[w - first] = word;
  }
}

__attribute__((target("avx2"))) __m256i is_avx2(__m256i v, unsigned char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c)));
}

__attribute__((target("avx2"))) std::uint64_t bits_avx2(__m256i found) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(found)));
}

// The same with AVX2, thirty-two bytes at a time, where the processor has it.
__attribute__((target("avx2"))) void words_avx2(const unsigned char* p, std::size_t first, std::size_t last,
                                                Word* out) {
  for (std::size_t w = first; w <= last; ++w) {
    Word word;
    for (std::size_t part = 0; part < 2; ++part) {
      const unsigned char* q = p + 64 * w + 32 * part;
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
      const __m256i two_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 2));
      const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
      const __m256i digit = _mm256_cmpgt_epi8(
          _mm256_set1_epi8(-128 + 10),
          _mm256_xor_si256(_mm256_sub_epi8(v, _mm256_set1_epi8('0')), _mm256_set1_epi8(-128)));
      const __m256i n = is_avx2(v, 'N');
      const __m256i slash = is_avx2(v, '/');
      const __m256i cr = is_avx2(v, kCarriageReturn);
      const __m256i letters =
          _mm256_or_si256(_mm256_or_si256(is_avx2(v, 'V'), is_avx2(v, 'C')),
                          _mm256_or_si256(_mm256_or_si256(is_avx2(v, 'G'), n), is_avx2(v, 'D')));
      const __m256i rule_a = _mm256_or_si256(
          _mm256_and_si256(is_avx2(v, '-'), is_avx2(before, 'N')),
          _mm256_andnot_si256(_mm256_or_si256(digit, _mm256_or_si256(n, slash)), is_avx2(before, '/')));
      const __m256i vcc =
          _mm256_and_si256(_mm256_and_si256(is_avx2(v, 'C'), is_avx2(before, 'C')), is_avx2(two_before, 'V'));
      const __m256i gnd =
          _mm256_and_si256(_mm256_and_si256(is_avx2(v, 'D'), is_avx2(before, 'N')), is_avx2(two_before, 'G'));
      const __m256i odd = _mm256_or_si256(
          is_avx2(v, kCtrlZ),
          _mm256_or_si256(_mm256_andnot_si256(is_avx2(after, '\n'), cr),
                          _mm256_andnot_si256(is_avx2(before, kCarriageReturn), is_avx2(v, '\n'))));
      const auto at = static_cast<int>(32 * part);
      word.letters |= bits_avx2(letters) << at;
      word.rule_a |= bits_avx2(rule_a) << at;
      word.vcc_gnd |= bits_avx2(_mm256_or_si256(vcc, gnd)) << at;
      word.odd |= bits_avx2(odd) << at;
      word.slash_cr |= bits_avx2(_mm256_and_si256(slash, is_avx2(after, kCarriageReturn))) << at;
    }
    out[w - first] = word;
  }
}

#endif

// Words `first` to `last` (all inner words) of the block at `p`, into `out`.
void inner_words(const unsigned char* p, std::size_t n, std::size_t first, std::size_t last, Word* out,
                 textio::MarkWay way) {
  switch (textio::way_to_mark(way)) {
#if defined(__x86_64__)
    case textio::MarkWay::kAvx2:
      return words_avx2(p, first, last, out);
    case textio::MarkWay::kSse2:
      return words_sse2(p, first, last, out);
#endif
    default:
      for (std::size_t w = first; w <= last; ++w) out[w - first] = word_one_by_one(p, n, w);
  }
}

// Word `w` of the `n` bytes at `p`, at an edge of the block: the bytes it
// looks at are first copied out, with zeros for those beyond the block
// (none of the bytes the rules look at), to be marked the same way.
Word edge_word(const unsigned char* p, std::size_t n, std::size_t w, textio::MarkWay way) {
  if (textio::way_to_mark(way) == textio::MarkWay::kOneByOne) return word_one_by_one(p, n, w);
  unsigned char around[3 * 64] = {};
  const std::size_t from = w * 64 < 2 ? 0 : w * 64 - 2;
  const std::size_t to = n < w * 64 + 65 ? n : w * 64 + 65;
  std::memcpy(around + 64 + from - w * 64, p + from, to - from);
  Word word;
  inner_words(around, sizeof around, 1, 1, &word, way);
  if (n < w * 64 + 64) {
    // Beyond the block, nothing is marked.
    const std::uint64_t in_block = (std::uint64_t{1} << (n - w * 64)) - 1;
    word.letters &= in_block;
    word.rule_a &= in_block;
    word.vcc_gnd &= in_block;
    word.odd &= in_block;
    word.slash_cr &= in_block;
  }
  return word;
}

// `x` moved up by `by` bits (1 to 3), the bits of `before` (the word
// before) coming in; and moved down, with the bits of `after`.
std::uint64_t up(std::uint64_t x, std::uint64_t before, int by) { return x << by | before >> (64 - by); }
std::uint64_t down(std::uint64_t x, std::uint64_t after, int by) { return x >> by | after << (64 - by); }

}  // namespace

TagIndex::TagIndex()
    : tags_(std::make_unique<std::uint64_t[]>(textio::MarkedBlock::kWords)),
      stops_(std::make_unique<std::uint64_t[]>(textio::MarkedBlock::kWords)) {}

bool TagIndex::is_letter(unsigned char c) {
  return c == 'V' || c == 'C' || c == 'G' || c == 'N' || c == 'D' || c == '/';
}

void TagIndex::mark(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops,
                    textio::MarkWay way) {
  const std::size_t words = (n + 63) / 64;
  const std::size_t last_inner = last_inner_word(n);
  // The words are worked out a batch at a time, with the word after the
  // batch, whose letters the last of it looks at.
  constexpr std::size_t kBatch = 64;
  Word batch[kBatch + 1];
  std::uint64_t letters_before = 0;
  for (std::size_t first = 0; first < words; first += kBatch) {
    const std::size_t count = words - first < kBatch + 1 ? words - first : kBatch + 1;
    for (std::size_t i = 0; i < count;) {
      const std::size_t w = first + i;
      if (w >= 1 && w <= last_inner) {
        const std::size_t last = last_inner < first + count - 1 ? last_inner : first + count - 1;
        inner_words(p, n, w, last, batch + i, way);
        i += last - w + 1;
      } else {
        batch[i++] = edge_word(p, n, w, way);
      }
    }
    const std::size_t marked = count < kBatch ? count : kBatch;
    for (std::size_t i = 0; i < marked; ++i) {
      const Word& now = batch[i];
      const std::uint64_t letters_after = i + 1 < count ? batch[i + 1].letters : 0;
      const std::uint64_t b = now.letters;
      // "VCC" and "GND" tag as runs of their own; runs of four letters or
      // more are the rules' own, from their first letter.
      const std::uint64_t vcc_gnd = now.vcc_gnd & ~up(b, letters_before, 3);
      const std::uint64_t long_run = b & ~up(b, letters_before, 1) & down(b, letters_after, 1) &
                                     down(b, letters_after, 2) & down(b, letters_after, 3);
      stops[first + i] = now.odd | now.slash_cr | long_run;
      tags[first + i] = now.rule_a | vcc_gnd;
      letters_before = b;
    }
  }
}

void TagIndex::index(const textio::SourceStream& fs) {
  if (!block_.is_current(fs)) mark(block_.base(), block_.size(), tags_.get(), stops_.get());
}

}  // namespace brdclone
