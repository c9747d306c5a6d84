// What the kernels take of a vector type V (simd::Sse2, simd::Avx2,
// simd::Avx512, simd::Neon) beyond `load(p)`, `is(v, c)`, `either(a, b)`,
// `both(a, b)`, `but_not(a, b)`, `in_range(v, low, high)` and `bits(v)` (bit
// i for byte i): a test for a set of bytes, the stores of the line-end and
// insertion kernels, and the insertion's places, each in a form for any
// type unless V has its own; and the insertion over a stretch of words.
//
// The kernels' headers keep their functions in an unnamed namespace and
// include only such headers: an inline function compiled for AVX2 could
// otherwise be the copy that the linker keeps for every caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/implementation.h"
#include "simd/insert.h"
#include "simd/text_mode.h"
#include "simd/word.h"

namespace simd {

// A set of bytes laid out for a byte shuffle, which gives zero for a byte
// of 0x80 or more: at each low half, the byte of the set with it, or one
// that no byte with it matches. Bytes of 0x80 or more and those whose low
// half an earlier one took are compared one at a time.
struct ShuffleSet {
  unsigned char by_low_half[16];
  unsigned char left_over[8];
  std::size_t left_overs = 0;
};

template <unsigned char... kBytes>
consteval ShuffleSet shuffle_set() {
  ShuffleSet set{};
  bool taken[16] = {};
  for (unsigned h = 0; h < 16; ++h) set.by_low_half[h] = h == 0 ? 1 : 0;
  for (const unsigned char c : {kBytes...}) {
    if (c >= 0x80 || taken[c & 15]) {
      set.left_over[set.left_overs++] = c;
    } else {
      taken[c & 15] = true;
      set.by_low_half[c & 15] = c;
    }
  }
  return set;
}

namespace {  // a copy for each file of kernels

// Each byte of `v` that is one of kBytes.
template <typename V, unsigned char kFirst, unsigned char... kRest>
typename V::Vector any_of(typename V::Vector v) {
  if constexpr (requires { V::template any_of<kFirst, kRest...>(v); }) {
    return V::template any_of<kFirst, kRest...>(v);
  } else {
    auto found = V::is(v, kFirst);
    ((found = V::either(found, V::is(v, kRest))), ...);
    return found;
  }
}

// The word at `word` at `out` with the lone CRs in `crs` left out and a CR
// before each lone LF in `lfs` (bit i for word[i]); returns the end of what
// they come to, having read the word after it too and stored up to a word
// past that end. Up to each mark, one move of a word, of which the bytes
// before the mark count. The first two marks are taken with no test of
// whether they are there (no branch to guess wrong): one that is not there
// moves nothing.
inline unsigned char* rewrite_word_by_moves(const unsigned char* word, std::uint64_t crs, std::uint64_t lfs,
                                            unsigned char* out) {
  std::uint64_t marks = crs | lfs;
  const unsigned char* from = word;
  const auto take_mark = [&] {
    constexpr std::uint64_t kLast = std::uint64_t{1} << 63;
    const int at = __builtin_ctzll(marks | kLast);
    const std::uint64_t mark = marks & (std::uint64_t{1} << at);
    // All ones when the mark is there: a mask, where a choice would be a
    // branch.
    const std::uint64_t is_there = std::uint64_t{0} - (mark >> at);
    const unsigned char* const there = from + (static_cast<std::uint64_t>(word + at - from) & is_there);
    std::memcpy(out, from, kWordBytes);
    out += there - from;
    *out = kCarriageReturn;
    out += (lfs & mark) != 0 ? 1 : 0;
    from = there + ((crs & mark) != 0 ? 1 : 0);
    marks &= ~mark;
  };
  take_mark();
  take_mark();
  while (marks != 0) take_mark();
  std::memcpy(out, from, kWordBytes);
  return out + (word + kWordBytes - from);
}

// The word's line ends rewritten by V's own stores, or by moves.
template <typename V>
unsigned char* rewrite_word(const unsigned char* word, std::uint64_t crs, std::uint64_t lfs,
                            unsigned char* out) {
  if constexpr (requires { V::rewrite_word(word, crs, lfs, out); }) {
    return V::rewrite_word(word, crs, lfs, out);
  } else {
    return rewrite_word_by_moves(word, crs, lfs, out);
  }
}

// The insertion kernel over V (InsertAfterMarked): V's own stores, or moves.
template <typename V>
constexpr InsertAfterMarked insertion() {
  if constexpr (requires { &V::insert_after_marked; }) {
    return &V::insert_after_marked;
  } else {
    return &insert_after_marked_moves;
  }
}

// Where the insertion's extra bytes go (PlaceInserted): V's own stores, or
// one mark at a time.
template <typename V>
constexpr PlaceInserted placing() {
  if constexpr (requires { &V::place_inserted; }) {
    return &V::place_inserted;
  } else {
    return &place_inserted_by_marks;
  }
}

// The insertion over a stretch of words (InsertWords) by `kInsert` and
// `kPlace`, called in the loop, not through a pointer for each word.
template <InsertAfterMarked kInsert, PlaceInserted kPlace>
unsigned char* insert_words_by(unsigned char* out, const MarkedWords& words, unsigned char extra,
                               Places* places) {
  const unsigned char* const first = out;
  for (std::size_t w = 0; w < words.count; ++w) {
    const std::uint64_t* const marks = words.marks + w;
    const std::uint64_t marked = marks_from(marks[0], marks[1], words.shift);
    unsigned char* const stored = kInsert(out, words.bytes + kWordBytes * w, marked, extra);
    if (places != nullptr)
      places->end = kPlace(places->end, places->at + static_cast<std::uint32_t>(out - first), marked);
    out = stored;
  }
  return out;
}

// The same by V's kernels.
template <typename V>
constexpr InsertWords word_insertion() {
  return &insert_words_by<insertion<V>(), placing<V>()>;
}

}  // namespace
}  // namespace simd
