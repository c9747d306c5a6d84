// The tagging rules worked out for a whole block at once, 64 bytes a word,
// for the fast path of copy_tagged(). tag_step() stays the definition: the
// fast path takes these marks only where they are sure to agree with it, and
// the tests and the fuzz target compare the two.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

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
  TagIndex();

  // Works out the marks of the current block of `fs`, unless they are there.
  void index(const textio::SourceStream& fs);

  const unsigned char* base() const { return base_; }
  const unsigned char* end() const { return base_ + size_; }

  // The tags and stops from a point on, one after the other; each step is a
  // few operations on the word at hand.
  class Cursor {
   public:
    Cursor(const TagIndex& index, const unsigned char* from) : index_(index) {
      const std::size_t at = static_cast<std::size_t>(from - index.base_);
      word_ = at / 64;
      bits_ = at < index.size_ ? (index.tags_[word_] | index.stops_[word_]) & (~std::uint64_t{0} << (at % 64))
                               : 0;
      if (at >= index.size_) word_ = index.words() - 1;
    }
    // The next tag or stop, or the index's end(); `is_stop` tells which.
    const unsigned char* next(bool& is_stop) {
      while (bits_ == 0) {
        if (word_ + 1 >= index_.words()) return index_.end();
        ++word_;
        bits_ = index_.tags_[word_] | index_.stops_[word_];
      }
      const int bit = std::countr_zero(bits_);
      bits_ &= bits_ - 1;
      const std::size_t at = word_ * 64 + static_cast<std::size_t>(bit);
      if (at >= index_.size_) return index_.end();
      is_stop = (index_.stops_[word_] >> bit & 1) != 0;
      return index_.base_ + at;
    }

   private:
    const TagIndex& index_;
    std::size_t word_;
    std::uint64_t bits_;
  };

  // A letter of the patterns: the state after it is not clear for sure.
  static bool is_letter(unsigned char c);

  // How the bytes are looked at: the fastest way this processor has, or
  // another one (tests).
  enum class Way { kFastest, kSse2, kOneByOne };
  // The marks of the `n` bytes at `p`, 64 bytes a word.
  static void mark(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops,
                   Way way = Way::kFastest);

 private:
  std::size_t words() const { return size_ == 0 ? 1 : (size_ + 63) / 64; }

  std::unique_ptr<std::uint64_t[]> tags_;
  std::unique_ptr<std::uint64_t[]> stops_;
  std::uint64_t block_number_ = 0;
  const unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace brdclone
