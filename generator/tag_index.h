// The tagging rules worked out for a marked part of a block at once (up to
// 64 KiB of it, see textio::MarkedBlock), 64 bytes a word (tag_kernel.h),
// for the fast path of copy_tagged(). tag_step() stays the definition: the
// fast path takes these marks only where they are sure to agree with it, and
// the tests and the fuzz target compare the two.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "textio/marked_block.h"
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
// the text mode changes: each of these is a stop.
class TagIndex {
 public:
  // Works out the marks of the part of the current block of `fs` that its
  // unread bytes start in, unless they are there.
  void index(const textio::SourceStream& fs);

  const unsigned char* base() const { return block_.base(); }
  const unsigned char* end() const { return block_.end(); }

  // The tags, and the stops, from `from` on, one after the other; the tags
  // up to `until` (or a little past it).
  textio::MarkCursor tags(const unsigned char* from, const unsigned char* until) const {
    return {block_, tags_.data(), from, until};
  }
  textio::MarkCursor stops(const unsigned char* from) const { return {block_, stops_.data(), from}; }

  // The tags of the 64 bytes from `at` on, all in the part, bit i for at[i].
  std::uint64_t tags_of_word(const unsigned char* at) const { return block_.word_at(tags_.data(), at); }

  // A character after which the tagging state may not be clear: a letter of
  // the patterns, or "/".
  static bool may_leave_state(unsigned char c);

  // The tags and the stops of the `n` bytes at `p`, 64 bytes a word.
  static void mark(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops,
                   textio::MarkWay way = textio::MarkWay::kFastest);

 private:
  textio::MarkedBlock block_;
  // In the index itself, which lives on the stack of the filter.
  std::array<std::uint64_t, textio::MarkedBlock::kWords> tags_{};
  std::array<std::uint64_t, textio::MarkedBlock::kWords> stops_{};
};

}  // namespace brdclone
