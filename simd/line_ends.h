// Line ends rewritten as the text mode reads them back. A CR LF comes out
// of the filters as it went in, but a lone CR or LF is a byte that their
// fast paths must hand over, in a board with such line ends every line. So
// at the first that a fast path meets, the rest of the block is rewritten
// into the same text with CR LF line ends (each lone LF a CR LF, each lone
// CR gone), and taken as such a block is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "simd/implementation.h"
#include "simd/text_mode.h"
#include "simd/word.h"

namespace simd {

// The marks of byte i of the `n` bytes at `p` (bit 0 a CR that is not
// followed by an LF, bit 1 an LF that does not follow a CR); a byte beyond
// them is none.
unsigned line_end_marks_of(const unsigned char* p, std::size_t n, std::size_t i);

// The plain line-end kernel (RewriteLineEnds): each byte by its marks
// (line_end_marks_of()), with its neighbours.
unsigned char* rewrite_line_end_words_bytewise(const unsigned char* p, std::size_t first, std::size_t last,
                                               unsigned char* out, bool& lone_cr);

// The most that a kernel stores past the end of what it writes: a move of
// a word.
inline constexpr std::size_t kLineEndStores = kWordBytes;

// The `n` bytes at `p` rewritten at `out`, up to and with the first Ctrl-Z
// (after which the text mode reads nothing): each LF not after a CR as CR
// LF, each CR not before an LF left out. Returns the end of what they come
// to; `out` has room for 2n bytes, and kLineEndStores more for its stores.
// Sets `lone_cr` when a CR before the last byte was lone: a CR that is the
// last byte may be that of a CR LF whose LF comes after the `n` bytes.
// The inner words by `kernel` (an implementation's rewrite_line_ends), the
// first and the last two byte by byte.
unsigned char* rewrite_line_ends(const unsigned char* p, std::size_t n, unsigned char* out,
                                 RewriteLineEnds kernel, bool& lone_cr);

// The first CR or LF in the first kLineEndLook bytes of `bytes` is a lone
// one.
inline constexpr std::size_t kLineEndLook = 256;
bool starts_with_a_lone_line_end(std::span<const unsigned char> bytes);

// A lone CR or LF at `at`, by the marks of the part of a block from `base`
// to `end`, is one in the block too: no CR LF that the part's edge cuts in
// two. A fast path that meets one takes the line ends there.
inline bool lone_in_the_block(const unsigned char* at, const unsigned char* base, const unsigned char* end) {
  return *at == simd::kCarriageReturn ? end - at >= 2 : at > base && at[-1] != simd::kCarriageReturn;
}

}  // namespace simd
