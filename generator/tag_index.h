// The tagging rules worked out for a marked part of a block at once (up to
// 64 KiB of it, see simd::MarkedPart), 64 bytes a word (tag_kernel.h), for
// the fast path of copy_tagged(). tag_step() stays the definition: the fast
// path takes these marks only where they are sure to agree with it, and the
// tests and the fuzz target compare the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/implementation.h"
#include "simd/mark_index.h"
#include "simd/tag_kernel.h"
#include "textio/source_stream.h"

namespace brdclone {

// Where, in a block, the copy number goes when the tagging state is clear at
// the start of a stretch, and where the fast path must hand over to the
// rules themselves.
//
// With every flag clear, the rules reduce to a look at neighbours:
// - "N-", and "/" followed by a character other than a digit, "N" or "/",
//   tag their second character;
// - the letters V, C, G, N and D form runs, and every other character clears
//   the VCC and GND flags; a run of one to three letters from a clear state
//   tags only as "VCC" or "GND" (on their last letter).
// A stretch is therefore sure while it has no longer run of those letters,
// no "/" before a CR (whose character is the LF after it), and no byte that
// the text mode changes: at each of these, a hand-over, the fast path hands
// over to the rules.

// The marks of the whole block of `n` bytes at `p` (bit 0 a tag, bit 1 a
// hand-over), byte by byte by tag_marks_of() (simd/tag_kernel.h): the
// definition that the kernels are held to.
void mark_tags_plain(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* hand_overs);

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

  // A character after which the tagging state may not be clear: a letter of
  // the patterns' runs, or "/".
  static constexpr bool may_leave_state(unsigned char c) { return simd::is_letter_of_a_run(c) || c == '/'; }
};

}  // namespace brdclone
