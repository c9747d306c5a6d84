#include "simd/line_ends.h"

#include <cstring>

#include "simd/text_mode.h"
#include "simd/word.h"

namespace simd {

using simd::kCarriageReturn;

unsigned line_end_marks_of(const unsigned char* p, std::size_t n, std::size_t i) {
  const bool lone_cr = is_lone_cr(p[i], i + 1 < n ? p[i + 1] : -1);
  const bool lone_lf = is_lone_lf(p[i], i > 0 ? p[i - 1] : -1);
  return (lone_cr ? 1U : 0U) | (lone_lf ? 2U : 0U);
}

namespace {

// Bytes `from` to `to` of the `n` bytes at `p` rewritten at `out`, one at a
// time by their marks; `lone_cr` set for a lone CR but the last byte.
unsigned char* rewrite_bytes(const unsigned char* p, std::size_t n, std::size_t from, std::size_t to,
                             unsigned char* out, bool& lone_cr) {
  for (std::size_t i = from; i < to; ++i) {
    const unsigned marks = line_end_marks_of(p, n, i);
    if ((marks & 1) != 0) {
      if (i + 1 < n) lone_cr = true;
      continue;
    }
    if ((marks & 2) != 0) *out++ = kCarriageReturn;
    *out++ = p[i];
  }
  return out;
}

}  // namespace

unsigned char* rewrite_line_end_words_bytewise(const unsigned char* p, std::size_t first, std::size_t last,
                                               unsigned char* out, bool& lone_cr) {
  return rewrite_bytes(p, ~std::size_t{0}, first * kWordBytes, (last + 1) * kWordBytes, out, lone_cr);
}

unsigned char* rewrite_line_ends(const unsigned char* p, std::size_t n, unsigned char* out,
                                 RewriteLineEnds kernel, bool& lone_cr) {
  const void* const ctrl_z = std::memchr(p, simd::kCtrlZ, n);
  if (ctrl_z != nullptr) n = static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - p) + 1;
  // The words with a byte before them and the 64 bytes after them in the
  // text, from the second to the last but one, by the kernel.
  const std::size_t words = n / kWordBytes;
  if (words < 3) return rewrite_bytes(p, n, 0, n, out, lone_cr);
  out = rewrite_bytes(p, n, 0, kWordBytes, out, lone_cr);
  out = kernel(p, 1, words - 2, out, lone_cr);
  return rewrite_bytes(p, n, (words - 1) * kWordBytes, n, out, lone_cr);
}

bool starts_with_a_lone_line_end(std::span<const unsigned char> bytes) {
  const std::size_t n = bytes.size() < kLineEndLook ? bytes.size() : kLineEndLook;
  // An LF first may be the end of a CR LF that the block before holds the CR of.
  for (std::size_t i = bytes.empty() || bytes[0] != '\n' ? 0 : 1; i < n; ++i) {
    if (bytes[i] == kCarriageReturn || bytes[i] == '\n') {
      return line_end_marks_of(bytes.data(), bytes.size(), i) != 0;
    }
  }
  return false;
}

}  // namespace simd
