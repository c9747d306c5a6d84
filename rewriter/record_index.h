// Where, in a block, the fast path of patch_board() must look: the "T" of
// each record, the end marker, the spaces that end the runs of a record, and
// the bytes that the text mode changes. Both kinds of marks are found in one
// pass over the block, 16 or 32 bytes at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "textio/source_stream.h"

namespace brdpatch {

class RecordIndex {
 public:
  // The two kinds of marks.
  enum Kind { kScan, kRuns };

  RecordIndex();

  // Marks the current block of `fs`, unless it is marked already.
  void index(const textio::SourceStream& fs);

  const unsigned char* base() const { return base_; }
  // The bytes that are marked: the block, or its first kBlockSize bytes.
  const unsigned char* end() const { return base_ + size_; }

  // The marks of one kind from a point on, one after the other; each step is
  // a few operations on the word at hand.
  class Cursor {
   public:
    Cursor(const RecordIndex& index, Kind kind, const unsigned char* from)
        : index_(&index), marks_(kind == kScan ? index.scan_.get() : index.runs_.get()) {
      const std::size_t at = static_cast<std::size_t>(from - index.base_);
      word_ = at / 64;
      bits_ = at < index.size_ ? marks_[word_] & (~std::uint64_t{0} << (at % 64)) : 0;
      if (at >= index.size_) word_ = index.words() - 1;
    }
    // The next marked byte, or the index's end().
    const unsigned char* next() {
      while (bits_ == 0) {
        if (word_ + 1 >= index_->words()) return index_->end();
        bits_ = marks_[++word_];
      }
      const std::size_t at = word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits_));
      bits_ &= bits_ - 1;
      return at < index_->size_ ? index_->base_ + at : index_->end();
    }

   private:
    const RecordIndex* index_;
    const std::uint64_t* marks_;
    std::size_t word_;
    std::uint64_t bits_;
  };

  // How the bytes are looked at: the fastest way this processor has, or
  // another one (tests).
  enum class Way { kFastest, kSse2, kOneByOne };
  // Sets the marks of the `n` bytes at `p`, 64 bytes a word:
  // - scan: a "T" followed by "0", "1", "T", the end marker or a byte that
  //   the text mode changes (or by nothing, at the end of the block), since
  //   any other "T" and the character after it come out as they are; the end
  //   marker;
  // - runs: a space; the end marker;
  // - both: a Ctrl-Z, a CR not followed by an LF, an LF that does not follow
  //   a CR.
  static void mark(const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* runs,
                   Way way = Way::kFastest);

 private:
  std::size_t words() const { return size_ == 0 ? 1 : (size_ + 63) / 64; }

  std::unique_ptr<std::uint64_t[]> scan_;
  std::unique_ptr<std::uint64_t[]> runs_;
  std::uint64_t block_number_ = 0;
  const unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace brdpatch
