// The bytes of a block that a filter's fast path must look at, found for the
// whole block at once, one bit a byte. Every other byte comes out as it went
// in, so the fast path copies all the bytes between two marks in one step.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "textio/block.h"
#include "textio/source_stream.h"
#include "textio/text_mode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace textio {

// Marks, in the block that a SourceStream reads from, each byte that is one
// of the stops, and each byte that the text mode does not copy as it stands:
// a Ctrl-Z, a CR not followed by an LF in the block, or an LF that does not
// follow a CR in the block (the CR LF of a usual line end stays as it is).
// The stops are printable, so the byte itself tells a stop from the others.
template <unsigned char... kStops>
class BlockIndex {
  static_assert(((kStops >= 0x20) && ...), "control characters are the text mode's own");

 public:
  BlockIndex() : marks_(std::make_unique<std::uint64_t[]>(kBlockSize / 64 + 1)) {}

  // Marks the current block of `fs`, unless it is marked already.
  void index(const SourceStream& fs) {
    const std::span<const unsigned char> block = fs.block();
    if (fs.block_number() == block_number_ && block.data() == base_) return;
    block_number_ = fs.block_number();
    base_ = block.data();
    size_ = block.size();
    if (size_ > kBlockSize) size_ = kBlockSize;  // an in-memory text in one piece is looked at in parts
    mark(base_, size_, marks_.get());
  }

  const unsigned char* base() const { return base_; }
  // The bytes that are marked: the block, or its first kBlockSize bytes.
  const unsigned char* end() const { return base_ + size_; }

  // The first marked byte at `p` or after it, or end().
  const unsigned char* next(const unsigned char* p) const { return Cursor(*this, p).next(); }

  // The marked bytes from a point on, one after the other. Each step is a
  // few operations on the word at hand, not a new search.
  class Cursor {
   public:
    Cursor(const BlockIndex& index, const unsigned char* from) : index_(index) {
      const std::size_t at = static_cast<std::size_t>(from - index.base_);
      word_ = at / 64;
      bits_ = at < index.size_ ? index.marks_[word_] & (~std::uint64_t{0} << (at % 64)) : 0;
      if (at >= index.size_) word_ = index.words() - 1;
    }
    // The next marked byte, or the index's end().
    const unsigned char* next() {
      while (bits_ == 0) {
        if (word_ + 1 >= index_.words()) return index_.end();
        bits_ = index_.marks_[++word_];
      }
      const std::size_t at = word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits_));
      bits_ &= bits_ - 1;
      return at < index_.size_ ? index_.base_ + at : index_.end();
    }

   private:
    const BlockIndex& index_;
    std::size_t word_;
    std::uint64_t bits_;
  };

  static bool is_stop(unsigned char c) { return ((c == kStops) || ...); }

  // Sets the marks of the `n` bytes at `p` in `marks`, 64 bytes a word.
  static void mark(const unsigned char* p, std::size_t n, std::uint64_t* marks) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return mark_avx2(p, n, marks);
    return mark_sse2(p, n, marks);
#else
    mark_one_by_one(p, n, 0, n, marks);
#endif
  }

  // The definition of a mark, byte by byte, for the bytes from `from` to `to`
  // of the `n` bytes at `p`.
  static void mark_one_by_one(const unsigned char* p, std::size_t n, std::size_t from, std::size_t to,
                              std::uint64_t* marks) {
    for (std::size_t i = from; i < to; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << (i % 64);
      if (i % 64 == 0) marks[i / 64] = 0;
      const unsigned char c = p[i];
      const bool lone_cr = c == kCarriageReturn && !(i + 1 < n && p[i + 1] == '\n');
      const bool lone_lf = c == '\n' && !(i > 0 && p[i - 1] == kCarriageReturn);
      if (is_stop(c) || c == kCtrlZ || lone_cr || lone_lf) marks[i / 64] |= bit;
    }
  }

#if defined(__x86_64__)
  // Each way of marking is public, for the tests to compare with the definition.
  // Every x86-64 processor has SSE2: sixteen bytes at a time, each with the
  // one before and the one after it.
  static void mark_sse2(const unsigned char* p, std::size_t n, std::uint64_t* marks) {
    const auto equal = [](__m128i v, unsigned char c) {
      return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)));
    };
    // The first word and the words that reach the last byte are marked one by one.
    const std::size_t last = n < 65 ? 0 : (n - 65) / 64;  // words 1 to last have a byte on each side
    mark_one_by_one(p, n, 0, n < 64 ? n : 64, marks);
    for (std::size_t word = 1; word <= last; ++word) {
      std::uint64_t bits = 0;
      for (std::size_t part = 0; part < 4; ++part) {
        const unsigned char* q = p + word * 64 + part * 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 1));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
        __m128i found = equal(v, kCtrlZ);
        ((found = _mm_or_si128(found, equal(v, kStops))), ...);
        found = _mm_or_si128(found, _mm_andnot_si128(equal(after, '\n'), equal(v, kCarriageReturn)));
        found = _mm_or_si128(found, _mm_andnot_si128(equal(before, kCarriageReturn), equal(v, '\n')));
        bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found))) << (part * 16);
      }
      marks[word] = bits;
    }
    if (n > 64) mark_one_by_one(p, n, (last + 1) * 64, n, marks);
  }

  __attribute__((target("avx2"))) static __m256i equal(__m256i v, unsigned char c) {
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c)));
  }

  // The same with AVX2, thirty-two bytes at a time, where the processor has it.
  __attribute__((target("avx2"))) static void mark_avx2(const unsigned char* p, std::size_t n,
                                                        std::uint64_t* marks) {
    const std::size_t last = n < 65 ? 0 : (n - 65) / 64;
    mark_one_by_one(p, n, 0, n < 64 ? n : 64, marks);
    for (std::size_t word = 1; word <= last; ++word) {
      std::uint64_t bits = 0;
      for (std::size_t part = 0; part < 2; ++part) {
        const unsigned char* q = p + word * 64 + part * 32;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
        __m256i found = equal(v, kCtrlZ);
        ((found = _mm256_or_si256(found, equal(v, kStops))), ...);
        found = _mm256_or_si256(found, _mm256_andnot_si256(equal(after, '\n'), equal(v, kCarriageReturn)));
        found = _mm256_or_si256(found, _mm256_andnot_si256(equal(before, kCarriageReturn), equal(v, '\n')));
        bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(found))) << (part * 32);
      }
      marks[word] = bits;
    }
    if (n > 64) mark_one_by_one(p, n, (last + 1) * 64, n, marks);
  }
#endif

 private:
  std::size_t words() const { return size_ == 0 ? 1 : (size_ + 63) / 64; }

  std::unique_ptr<std::uint64_t[]> marks_;
  std::uint64_t block_number_ = 0;
  const unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace textio
