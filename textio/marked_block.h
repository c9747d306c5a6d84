// Marks over the bytes of a block that a SourceStream reads, one bit a byte
// in 64-bit words, as the fast paths of the filters find them; and a cursor
// that goes from one marked byte to the next.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/block.h"
#include "textio/simd.h"
#include "textio/source_stream.h"
#include "textio/ways.h"

namespace textio {

// The part of a block that a filter's marks were made for: up to
// kMarkedBytes from where the filter went on at the time. Marks for a part
// keep the memory they take small; at the end of a part, the next is marked.
class MarkedBlock {
 public:
  static constexpr std::size_t kMarkedBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kWords = kMarkedBytes / 64;

  // True when the marks are those of the part of the current block of `fs`
  // that its unread bytes start in. Otherwise the unread bytes (up to
  // kMarkedBytes of them) become the marked part, and the caller marks them.
  bool is_current(const SourceStream& fs) {
    const std::span<const unsigned char> unread = fs.unread();
    if (fs.block_number() == block_number_ && unread.data() >= base_ && unread.data() < base_ + size_)
      return true;
    block_number_ = fs.block_number();
    base_ = unread.data();
    size_ = unread.size() < kMarkedBytes ? unread.size() : kMarkedBytes;
    return false;
  }

  // The marks of the 64 bytes from `at` on, bit i for at[i], out of `marks`;
  // all 64 bytes are in the part.
  std::uint64_t word_at(const std::uint64_t* marks, const unsigned char* at) const {
    const auto i = static_cast<std::size_t>(at - base_);
    const std::size_t shift = i % 64;
    return shift == 0 ? marks[i / 64] : marks[i / 64] >> shift | marks[i / 64 + 1] << (64 - shift);
  }

  const unsigned char* base() const { return base_; }
  const unsigned char* end() const { return base_ + size_; }
  std::size_t size() const { return size_; }
  std::size_t words() const { return size_ == 0 ? 1 : (size_ + 63) / 64; }

 private:
  std::uint64_t block_number_ = 0;
  const unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
};

// The bytes marked in `marks` from a point of the block on, one after the
// other; each step is a few operations on the word at hand. A cursor that is
// given where its caller stops looking (`until`) reads no word past the one
// that holds it: a caller that starts a cursor at each of many stops close
// together then reads each word a few times, not the rest of the block.
class MarkCursor {
 public:
  MarkCursor(const MarkedBlock& block, const std::uint64_t* marks, const unsigned char* from,
             const unsigned char* until = nullptr)
      : block_(&block), marks_(marks) {
    const auto at = static_cast<std::size_t>(from - block.base());
    word_ = at / 64;
    bits_ = at < block.size() ? marks[word_] & (~std::uint64_t{0} << (at % 64)) : 0;
    if (at >= block.size()) word_ = block.words() - 1;
    last_word_ = block.words() - 1;
    if (until != nullptr && until < block.end()) {
      const auto last = static_cast<std::size_t>(until - block.base()) / 64;
      if (last < last_word_) last_word_ = last;
    }
  }

  // The next marked byte; the block's end() when there is none before the
  // end of the block, or none before the word after the one that holds
  // `until`.
  const unsigned char* next() {
    while (bits_ == 0) {
      if (word_ + 1 > last_word_) return block_->end();
      bits_ = marks_[++word_];
    }
    const std::size_t at = word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits_));
    bits_ &= bits_ - 1;
    return at < block_->size() ? block_->base() + at : block_->end();
  }

 private:
  const MarkedBlock* block_;
  const std::uint64_t* marks_;
  std::size_t word_;
  std::size_t last_word_;
  std::uint64_t bits_;
};

}  // namespace textio
