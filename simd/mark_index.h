// Marks over the bytes of a block of text, one bit a byte
// in 64-bit words, as the fast paths of the filters find them: the index of
// two kinds of marks over a part of the current block, the way a kernel
// marks a part, and a cursor that goes from one marked byte to the next.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "simd/implementation.h"
#include "simd/text_mode.h"
#include "simd/word.h"

namespace simd {

// The part of a block that an index's marks were made for: up to
// kMarkedBytes from where the filter went on at the time. Marks for a part
// keep the memory they take small; at the end of a part, the next is marked.
class MarkedPart {
 public:
  static constexpr std::size_t kMarkedBytes = std::size_t{64} * 1024;
  static constexpr std::size_t kWords = kMarkedBytes / kWordBytes;

  // True when the marks are those of the part of block `block_number` that
  // its `unread` bytes start in. Otherwise those bytes (up to kMarkedBytes of
  // them) become the marked part, and the caller marks them.
  bool is_current(std::span<const unsigned char> unread, std::uint64_t block_number) {
    if (block_number == block_number_ && unread.data() >= base_ && unread.data() < base_ + size_) return true;
    block_number_ = block_number;
    base_ = unread.data();
    size_ = unread.size() < kMarkedBytes ? unread.size() : kMarkedBytes;
    return false;
  }

  // The marks of the 64 bytes from `at` on, bit i for at[i], out of `marks`,
  // which has a word more than the part; all 64 bytes are in the part.
  std::uint64_t word_at(const std::uint64_t* marks, const unsigned char* at) const {
    const auto i = static_cast<std::size_t>(at - base_);
    return marks_from(marks[i / kWordBytes], marks[i / kWordBytes + 1], i % kWordBytes);
  }
  // The `count` words from `at` on with their marks out of `marks`, as
  // word_at() reads them; all their bytes are in the part.
  MarkedWords words_at(const std::uint64_t* marks, const unsigned char* at, std::size_t count) const {
    const auto i = static_cast<std::size_t>(at - base_);
    return {.bytes = at,
            .marks = marks + i / kWordBytes,
            .shift = static_cast<unsigned>(i % kWordBytes),
            .count = count};
  }

  const unsigned char* base() const { return base_; }
  const unsigned char* end() const { return base_ + size_; }
  std::size_t size() const { return size_; }
  // The words that hold the part's marks; none for an empty part.
  std::size_t words() const { return (size_ + kWordBytes - 1) / kWordBytes; }

 private:
  std::uint64_t block_number_ = 0;
  const unsigned char* base_ = nullptr;
  std::size_t size_ = 0;
};

// The bytes marked in `marks` from a point of the part on, one after the
// other; each step is a few operations on the word at hand. A cursor that is
// given where its caller stops looking (`until`) reads no word past the one
// that holds it: a caller that starts a cursor at each of many stops close
// together then reads each word a few times, not the rest of the part.
class MarkCursor {
 public:
  MarkCursor(const MarkedPart& part, const std::uint64_t* marks, const unsigned char* from,
             const unsigned char* until = nullptr)
      : part_(&part), marks_(marks) {
    const auto at = static_cast<std::size_t>(from - part.base());
    word_ = at / kWordBytes;
    bits_ = at < part.size() ? marks[word_] & (~std::uint64_t{0} << (at % kWordBytes)) : 0;
    last_word_ = part.words() == 0 ? 0 : part.words() - 1;
    if (at >= part.size()) word_ = last_word_;
    if (until != nullptr && until < part.end()) {
      const auto last = static_cast<std::size_t>(until - part.base()) / kWordBytes;
      if (last < last_word_) last_word_ = last;
    }
  }

  // The next marked byte; the part's end() when there is none before the
  // end of the part, or none before the word after the one that holds
  // `until`.
  const unsigned char* next() {
    while (bits_ == 0) {
      if (word_ + 1 > last_word_) return part_->end();
      bits_ = marks_[++word_];
    }
    const std::size_t at = word_ * kWordBytes + static_cast<std::size_t>(std::countr_zero(bits_));
    bits_ &= bits_ - 1;
    return at < part_->size() ? part_->base() + at : part_->end();
  }

 private:
  const MarkedPart* part_;
  const std::uint64_t* marks_;
  std::size_t word_;
  std::size_t last_word_;
  std::uint64_t bits_;
};

// The bytes marked in one kind of a part's marks, as a list of their places
// in the part, made a stretch of words at a time. A walk that takes the
// marks in turn then has no search over the words with none between them,
// whose number the text decides and the branch predictor cannot learn; and
// its look at the next mark is one load.
class MarkList {
 public:
  // Lists the marks in `marks` of `part` from `from` on.
  void start(const MarkedPart& part, const std::uint64_t* marks, const unsigned char* from) {
    part_ = &part;
    marks_ = marks;
    list_from(static_cast<std::uint32_t>(from - part.base()));
  }

  // The next marked byte, taken; the part's end() when there is none.
  const unsigned char* next() {
    while (at_ == count_) {
      if (!list_more()) return part_->end();
    }
    return part_->base() + places_[at_++];
  }

  // The next marked byte, not taken, or the first byte that the list has not
  // looked at yet: either way, no byte after the last one taken and before
  // this one is marked.
  const unsigned char* peek() const { return part_->base() + places_[at_]; }

  // Goes on, or back, to the first marked byte at or after `from`.
  void seek(const unsigned char* from) {
    const auto at = static_cast<std::uint32_t>(from - part_->base());
    if (at < listed_from_ || (at_ > 0 && places_[at_ - 1] >= at)) {
      list_from(at);
      return;
    }
    while (places_[at_] < at) {
      if (at_ < count_) {
        ++at_;
      } else if (!list_more()) {
        return;
      }
    }
  }

 private:
  // Places listed at most at a time, with room for one more word's.
  static constexpr std::size_t kListed = 1024;

  void list_from(std::uint32_t at) {
    listed_from_ = at;
    word_ = at / kWordBytes;
    if (at >= part_->size()) {
      count_ = at_ = 0;
      places_[0] = static_cast<std::uint32_t>(part_->size());
      return;
    }
    list(marks_[word_] & (~std::uint64_t{0} << (at % kWordBytes)));
  }

  bool list_more() {
    if (word_ >= part_->words()) return false;
    listed_from_ = static_cast<std::uint32_t>(word_ * kWordBytes);
    list(marks_[word_]);
    return true;
  }

  // Lists the marks of the words from word_ on, `bits` being those of the
  // first, and ends the list with the first place that it has not looked at.
  // Each word's first two places are stored whether it has them or not (a
  // word with none stores 64 past its start and counts nothing), so that
  // only a word with more takes a branch that the text decides.
  void list(std::uint64_t bits) {
    const std::size_t words = part_->words();
    std::size_t n = 0;
    std::size_t w = word_;
    for (;;) {
      const auto start = static_cast<std::uint32_t>(w * kWordBytes);
      for (int i = 0; i < 2; ++i) {
        const auto first = static_cast<std::uint32_t>(std::countr_zero(bits));
        places_[n] = start + first;
        n += 1 - (first >> 6);
        bits &= bits - 1;
      }
      for (; bits != 0; bits &= bits - 1)
        places_[n++] = start + static_cast<std::uint32_t>(std::countr_zero(bits));
      if (++w == words || n > kListed - kWordBytes) break;
      bits = marks_[w];
    }
    word_ = w;
    count_ = n;
    at_ = 0;
    const std::size_t looked_at = w * kWordBytes;
    places_[n] = static_cast<std::uint32_t>(looked_at < part_->size() ? looked_at : part_->size());
  }

  const MarkedPart* part_ = nullptr;
  const std::uint64_t* marks_ = nullptr;
  std::uint32_t listed_from_ = 0;  // no mark before this place is in the list
  std::size_t word_ = 0;           // the first word not yet listed
  std::size_t count_ = 0;          // the places in the list, ended by the first not looked at
  std::size_t at_ = 0;             // the next place to take
  std::array<std::uint32_t, kListed + 1> places_{};
};

// The byte that a kernel sees beyond the edges of a block: a Ctrl-Z, which
// both families' rules take as they take no byte at all (it ends no
// pattern, makes no LF a CR LF, and follows a "T" as the end of the text
// would).
inline constexpr unsigned char kBeyondTheBlock = simd::kCtrlZ;

// Sets both kinds of marks of the `n` bytes at `p`: the inner words, those
// with `look_around` bytes on either side in the block, by `kernel` in
// place; each word at an edge by `kernel` over a copy of it, with
// kBeyondTheBlock where the block has no byte. Nothing beyond the block is
// marked.
void mark_part(const unsigned char* p, std::size_t n, MarkWords kernel, std::size_t look_around,
               std::uint64_t* one, std::uint64_t* other);

// A family's marks set byte by byte from its definition, `kMarksOf(p, n, i)`,
// the marks of byte i of the `n` bytes at `p` (bit 0 of the one kind, bit 1
// of the other; a byte beyond them is none), for bytes `from` to `to`, which
// start a word.
template <unsigned (*kMarksOf)(const unsigned char*, std::size_t, std::size_t)>
void mark_byte_by_byte(const unsigned char* p, std::size_t n, std::size_t from, std::size_t to,
                       std::uint64_t* one, std::uint64_t* other) {
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t w = i / kWordBytes;
    if (i % kWordBytes == 0) one[w] = other[w] = 0;
    const std::uint64_t bit = std::uint64_t{1} << (i % kWordBytes);
    const unsigned marks = kMarksOf(p, n, i);
    if ((marks & 1) != 0) one[w] |= bit;
    if ((marks & 2) != 0) other[w] |= bit;
  }
}

// So over the whole block, as the definition that the kernels are held to
// ...
template <unsigned (*kMarksOf)(const unsigned char*, std::size_t, std::size_t)>
void mark_bytes(const unsigned char* p, std::size_t n, std::uint64_t* one, std::uint64_t* other) {
  mark_byte_by_byte<kMarksOf>(p, n, 0, n, one, other);
}

// ... and as the plain kernel of the family (MarkWords): words `first` to
// `last`, each with its neighbours in the block.
template <unsigned (*kMarksOf)(const unsigned char*, std::size_t, std::size_t)>
void mark_words_bytewise(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* one,
                         std::uint64_t* other) {
  mark_byte_by_byte<kMarksOf>(p, ~std::size_t{0}, first * kWordBytes, (last + 1) * kWordBytes, one, other);
}

// The two kinds of marks that a family's kernel sets: bit 0 and bit 1 of
// its definition.
enum class Kind { kFirst, kSecond };

// The marks of both kinds that a filter's kernel sets, over the part of the
// current block that the filter is in. A filter's index (RecordIndex,
// TagIndex) is one, with the family's names for the kinds.
class MarkIndex {
 public:
  // An index whose marks `kernel` makes, each word with `look_around` bytes
  // on either side of it.
  MarkIndex(MarkWords kernel, std::size_t look_around) : kernel_(kernel), look_around_(look_around) {}

  // Marks the part of block `block_number` that its `unread` bytes start in,
  // unless it is marked already. Returns true when it marked the part anew.
  bool index(std::span<const unsigned char> unread, std::uint64_t block_number) {
    if (part_.is_current(unread, block_number)) return false;
    mark_part(part_.base(), part_.size(), kernel_, look_around_, first_.data(), second_.data());
    return true;
  }
  const MarkedPart& part() const { return part_; }
  const std::uint64_t* marks(Kind kind) const {
    return kind == Kind::kFirst ? first_.data() : second_.data();
  }

  const unsigned char* base() const { return part_.base(); }
  const unsigned char* end() const { return part_.end(); }

  // The marks of `kind` from `from` on, up to `until`.
  MarkCursor cursor(Kind kind, const unsigned char* from, const unsigned char* until = nullptr) const {
    return {part_, marks(kind), from, until};
  }
  // The marks of `kind` of the 64 bytes from `at` on, all in the part.
  std::uint64_t word_at(Kind kind, const unsigned char* at) const { return part_.word_at(marks(kind), at); }
  MarkedWords words_at(Kind kind, const unsigned char* at, std::size_t count) const {
    return part_.words_at(marks(kind), at, count);
  }

 private:
  MarkWords kernel_;
  std::size_t look_around_;
  MarkedPart part_;
  // In the index itself, which lives on the stack of the filter; a word
  // more, for word_at().
  std::array<std::uint64_t, MarkedPart::kWords + 1> first_{};
  std::array<std::uint64_t, MarkedPart::kWords + 1> second_{};
};

}  // namespace simd
