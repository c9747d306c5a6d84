#include "generator/tag_index.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "generator/tag_kernel.h"
#include "textio/block.h"
#include "textio/simd.h"
#include "textio/text_mode.h"

namespace brdclone {

namespace {

using textio::kCarriageReturn;
using textio::kCtrlZ;

// The definition, byte by byte, for word `w` of the `n` bytes at `p`.
TagWord word_one_by_one(const unsigned char* p, std::size_t n, std::size_t w) {
  TagWord word;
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

// The definition: each word byte by byte, then the runs of its letters.
void mark_one_by_one(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops) {
  const std::size_t words = (n + 63) / 64;
  TagWord now = word_one_by_one(p, n, 0);
  std::uint64_t letters_of_before = 0;
  for (std::size_t w = 0; w < words; ++w) {
    const TagWord after = w + 1 < words ? word_one_by_one(p, n, w + 1) : TagWord{};
    finish(now, letters_of_before, after.letters, tags[w], stops[w]);
    letters_of_before = now.letters;
    now = after;
  }
}

// The words from 1 to this one have kLookAround bytes before them and after
// them in the block: the fast ways look that far.
std::size_t last_inner_word(std::size_t n) {
  constexpr std::size_t kInner = 64 + kLookAround;
  return n < kInner ? 0 : (n - kInner) / 64;
}

// The marks of words `first` to `last` (inner words) of the block at `p`,
// the way given.
void inner_words(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* tags,
                 std::uint64_t* stops, textio::MarkWay way) {
  switch (way) {
#if BRD_VECTOR_WAYS
    case textio::MarkWay::kAvx2:
      return mark_tag_words_avx2(p, first, last, tags, stops);
    case textio::MarkWay::kSse2:
      return mark_tag_words_sse2(p, first, last, tags, stops);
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
  // The word in the middle of three, with the bytes it looks at around it.
  unsigned char around[3 * 64] = {};
  static_assert(kLookAround <= 64, "the bytes looked at are in the words on each side");
  const std::size_t from = w * 64 < kLookAround ? 0 : w * 64 - kLookAround;
  const std::size_t to = n < w * 64 + 64 + kLookAround ? n : w * 64 + 64 + kLookAround;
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

bool TagIndex::may_leave_state(unsigned char c) { return is_letter_of_a_run(c) || c == '/'; }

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
  if (!block_.is_current(fs)) mark(block_.base(), block_.size(), tags_.data(), stops_.data());
}

}  // namespace brdclone
