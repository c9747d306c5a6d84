#include "simd/insert.h"

#include <bit>
#include <cstring>

namespace simd {

unsigned char* insert_after_marked_plain(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                         unsigned char extra) {
  for (std::size_t i = 0; i < kWordBytes; ++i) {
    *out++ = bytes[i];
    if ((marked >> i & 1) != 0) *out++ = extra;
  }
  return out;
}

unsigned char* insert_after_marked_moves(unsigned char* out, const unsigned char* bytes, std::uint64_t marked,
                                         unsigned char extra) {
  std::memcpy(out, bytes, kWordBytes);
  // After each marked byte, the extra one and then the rest of the word
  // again, shifted by the extra bytes so far; later moves write over what
  // earlier ones put past their own mark. The first few marks are taken with
  // no test of whether they are there (no branch to guess wrong): a mark
  // that is not there is taken as one on the last byte, whose stores land
  // past what the word comes to.
  constexpr std::size_t kUntestedMarks = 2;
  std::size_t added = 0;
  for (std::size_t k = 0; k < kUntestedMarks; ++k) {
    constexpr std::uint64_t kLast = std::uint64_t{1} << 63;
    const int at = std::countr_zero(marked | kLast);
    const std::size_t there = marked != 0;
    marked &= marked - 1;
    out[at + added + 1] = extra;
    std::memcpy(out + at + added + 2, bytes + at + 1, kWordBytes);
    added += there;
  }
  for (; marked != 0; marked &= marked - 1, ++added) {
    const int at = std::countr_zero(marked);
    out[at + added + 1] = extra;
    std::memcpy(out + at + added + 2, bytes + at + 1, kWordBytes);
  }
  return out + kWordBytes + added;
}

std::uint32_t* place_inserted_plain(std::uint32_t* places, std::uint32_t at, std::uint64_t marked) {
  std::uint32_t k = 0;
  for (std::uint32_t i = 0; i < kWordBytes; ++i) {
    if ((marked >> i & 1) != 0) *places++ = at + i + k++ + 1;
  }
  return places;
}

std::uint32_t* place_inserted_by_marks(std::uint32_t* places, std::uint32_t at, std::uint64_t marked) {
  // A loop that ends with the marks is guessed wrong as often as their count
  // changes from word to word, which on a board of many tags cost as much as
  // the rest of its copy: the first few are stored with no test of whether
  // they are there. The top bit spares the count of trailing zeros a test
  // for a word with no mark left, where the processor is not known to count
  // them itself.
  constexpr std::uint32_t kUntestedMarks = 4;
  static_assert(kUntestedMarks <= kPlaceStores, "the untested places stay in the stores' room");
  constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
  std::uint32_t k = 0;
  for (std::uint32_t i = 0; i < kUntestedMarks; ++i) {
    places[i] = at + i + static_cast<std::uint32_t>(std::countr_zero(marked | kTop)) + 1;
    k += marked != 0;
    marked &= marked - 1;
  }
  for (; marked != 0; marked &= marked - 1, ++k)
    places[k] = at + k + static_cast<std::uint32_t>(std::countr_zero(marked)) + 1;
  return places + k;
}

}  // namespace simd
