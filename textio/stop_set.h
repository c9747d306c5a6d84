// The characters at which a bulk copy of the text stops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace textio {

// `N` characters (one to four) that a caller of the bulk copy
// (SourceStream::copy_to_stop) wants to look at itself, none of them a control
// character, together with what the bulk copy does with every other byte: a
// carriage return is dropped, a line feed becomes CR LF, a Ctrl-Z stops the
// copy (it is the end of the text) and everything else is copied as it is.
template <std::size_t N>
class StopSet {
  static_assert(N >= 1 && N <= 4, "one to four stops");

 public:
  // How many bytes of output a byte of the source takes; kStop for a byte
  // that ends the bulk copy.
  static constexpr std::uint8_t kDropped = 0;
  static constexpr std::uint8_t kPlain = 1;
  static constexpr std::uint8_t kLineFeed = 2;
  static constexpr std::uint8_t kStop = 3;

  constexpr explicit StopSet(const char (&stops)[N + 1]) {
    for (unsigned c = 0; c < 256; ++c) {
      width_[c] = kPlain;
      first_[c] = static_cast<unsigned char>(c);
    }
    width_[0x0D] = kDropped;
    width_['\n'] = kLineFeed;
    first_['\n'] = 0x0D;
    width_[0x1A] = kStop;
    for (std::size_t i = 0; i < N; ++i) {
      const auto c = static_cast<unsigned char>(stops[i]);
      if (c < 0x20) throw std::invalid_argument("control characters are the stream's own");
      width_[c] = kStop;
      repeated_[i] = kOnes * c;
    }
  }

  constexpr std::uint8_t width(unsigned char c) const { return width_[c]; }
  // The first byte of the output for `c`: the CR of a line feed's CR LF, or
  // `c` itself. When the output is two bytes, the second is a line feed.
  constexpr unsigned char first(unsigned char c) const { return first_[c]; }

  // For eight bytes read as one little-endian word: a word with the high bit
  // set in the byte of each control character and each stop. The lowest set
  // bit is exact; bits above it may be set for bytes that are neither.
  constexpr std::uint64_t special_bytes(std::uint64_t word) const {
    std::uint64_t found = (word - kOnes * 0x20) & ~word;  // below 0x20
    for (const std::uint64_t r : repeated_) found |= zero_bytes(word ^ r);
    return found & kHighBits;
  }

 private:
  static constexpr std::uint64_t kOnes = 0x0101010101010101;
  static constexpr std::uint64_t kHighBits = 0x8080808080808080;

  // The high bit set in each zero byte (and perhaps in bytes above one).
  static constexpr std::uint64_t zero_bytes(std::uint64_t x) { return (x - kOnes) & ~x; }

  std::array<std::uint8_t, 256> width_{};
  std::array<unsigned char, 256> first_{};
  std::array<std::uint64_t, N> repeated_{};
};

template <std::size_t L>
StopSet(const char (&)[L]) -> StopSet<L - 1>;

}  // namespace textio
