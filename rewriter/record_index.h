// Where, in the marked part of a block (up to 64 KiB of it, see
// textio::MarkedBlock), the fast path of patch_board() must look: the "T" of
// each record, the end marker, the spaces that end the runs of a record, and
// the bytes that the text mode changes. Both kinds of marks are found in one
// pass over the part, 16 or 32 bytes at a time (record_kernel.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "textio/marked_block.h"
#include "textio/source_stream.h"

namespace brdpatch {

class RecordIndex {
 public:
  // The two kinds of marks.
  enum Kind { kScan, kRuns };

  // Marks the part of the current block of `fs` that its unread bytes start
  // in, unless it is marked already.
  void index(const textio::SourceStream& fs);

  // The end of the marked part of the block.
  const unsigned char* end() const { return block_.end(); }

  // The marks of one kind from `from` on, one after the other.
  textio::MarkCursor marks(Kind kind, const unsigned char* from) const {
    return {block_, kind == kScan ? scan_.data() : runs_.data(), from};
  }

  // The marks of one kind of the 64 bytes from `at` on, all in the part,
  // bit i for at[i].
  std::uint64_t marks_of_word(Kind kind, const unsigned char* at) const {
    return block_.word_at(kind == kScan ? scan_.data() : runs_.data(), at);
  }

  // Sets the marks of the `n` bytes at `p`, 64 bytes a word:
  // - scan: a "T" followed by "0", "1", "T", the end marker or a byte that
  //   the text mode changes (or by nothing, at the end of the block), since
  //   any other "T" and the character after it come out as they are; the end
  //   marker;
  // - runs: a space; the end marker;
  // - both: a Ctrl-Z, a CR not followed by an LF, an LF that does not follow
  //   a CR.
  static void mark(const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* runs,
                   textio::MarkWay way = textio::MarkWay::kFastest);

 private:
  textio::MarkedBlock block_;
  // In the index itself, which lives on the stack of the filter.
  std::array<std::uint64_t, textio::MarkedBlock::kWords> scan_{};
  std::array<std::uint64_t, textio::MarkedBlock::kWords> runs_{};
};

}  // namespace brdpatch
