// The tagging rules worked out for a marked part of a block at once
// (simd/tag_kernel.h), for the fast path of copy_tagged(). tag_step() stays
// the definition: the fast path takes these marks only where they are sure
// to agree with it, and the tests and the fuzz target compare the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/mark_index.h"
#include "simd/tag_kernel.h"
#include "textio/source_stream.h"

namespace brdclone {

// How far the tag kernels look on each side of a word: three bytes, for the
// runs of letters and the pattern before a byte.
inline constexpr std::size_t kTagLookAround = 3;

class TagIndex : public simd::MarkIndex {
 public:
  // An index whose marks `kernel` (an implementation's mark_tags) makes.
  explicit TagIndex(simd::MarkWords kernel) : MarkIndex(kernel, kTagLookAround) {}

  // Works out the marks of the part of the current block of `fs` that its
  // unread bytes start in, unless they are there.
  void index(const textio::SourceStream& fs) { MarkIndex::index(fs.unread(), fs.block_number()); }

  // The tags from `from` on, one after the other, up to `until` (or a
  // little past it); the hand-overs from `from` on.
  simd::MarkCursor tags(const unsigned char* from, const unsigned char* until) const {
    return cursor(simd::Kind::kFirst, from, until);
  }
  simd::MarkCursor hand_overs(const unsigned char* from) const { return cursor(simd::Kind::kSecond, from); }

  // The tags of the 64 bytes from `at` on, all in the part, bit i for at[i].
  std::uint64_t tags_of_word(const unsigned char* at) const { return word_at(simd::Kind::kFirst, at); }
  // The `count` words from `at` on with their tags, all in the part.
  simd::MarkedWords tags_of_words(const unsigned char* at, std::size_t count) const {
    return words_at(simd::Kind::kFirst, at, count);
  }

  // A character after which the tagging state may not be clear: a letter of
  // the patterns' runs, or "/".
  static constexpr bool may_leave_state(unsigned char c) { return simd::is_letter_of_a_run(c) || c == '/'; }
};

}  // namespace brdclone
