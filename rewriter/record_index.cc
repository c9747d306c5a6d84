#include "rewriter/record_index.h"

#include "rewriter/patch.h"
#include "rewriter/record_kernel.h"
#include "textio/simd.h"
#include "textio/text_mode.h"

namespace brdpatch {

namespace {

using textio::kCarriageReturn;
using textio::kCtrlZ;

// The definition of the marks, byte by byte, for the bytes from `from` to
// `to` (a multiple of 64 at the start) of the `n` bytes at `p`.
void mark_one_by_one(const unsigned char* p, std::size_t n, std::size_t from, std::size_t to,
                     std::uint64_t* scan, std::uint64_t* runs) {
  for (std::size_t i = from; i < to; ++i) {
    if (i % 64 == 0) scan[i / 64] = runs[i / 64] = 0;
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    const unsigned char c = p[i];
    const int after = i + 1 < n ? p[i + 1] : -1;
    const bool lone_cr = c == kCarriageReturn && after != '\n';
    const bool lone_lf = c == '\n' && !(i > 0 && p[i - 1] == kCarriageReturn);
    const bool odd = c == kCtrlZ || lone_cr || lone_lf;
    const bool record_t =
        c == 'T' && (after == '0' || after == '1' || after == 'T' || after == kEndMarker ||
                     after == kCarriageReturn || after == '\n' || after == kCtrlZ || after < 0);
    if (odd || c == kEndMarker || record_t) scan[i / 64] |= bit;
    if (odd || c == kEndMarker || c == ' ') runs[i / 64] |= bit;
  }
}

// The words from 1 to this one have a byte on each side of them in the
// block: the kernel looks that far.
std::size_t last_inner_word(std::size_t n) {
  constexpr std::size_t kInner = 64 + 1;
  return n < kInner ? 0 : (n - kInner) / 64;
}

// The marks of the `n` bytes at `p` by a vector kernel: the inner words by
// `kernel`, the first and the last words, which lack a neighbour in the
// block, one by one.
void mark_with(void (*kernel)(const unsigned char*, std::size_t, std::size_t, std::uint64_t*, std::uint64_t*),
               const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* runs) {
  const std::size_t last = last_inner_word(n);
  mark_one_by_one(p, n, 0, n < 64 ? n : 64, scan, runs);
  if (last >= 1) kernel(p, 1, last, scan, runs);
  if (n > 64) mark_one_by_one(p, n, (last + 1) * 64, n, scan, runs);
}

}  // namespace

void RecordIndex::mark(const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* runs,
                       textio::MarkWay way) {
  switch (textio::way_to_mark(way)) {
#if BRD_VECTOR_WAYS
    case textio::MarkWay::kAvx2:
      return mark_with(mark_record_words_avx2, p, n, scan, runs);
    case textio::MarkWay::kSse2:
      return mark_with(mark_record_words_sse2, p, n, scan, runs);
#endif
    default:
      return mark_one_by_one(p, n, 0, n, scan, runs);
  }
}

void RecordIndex::index(const textio::SourceStream& fs) {
  if (!block_.is_current(fs)) mark(block_.base(), block_.size(), scan_.data(), runs_.data());
}

}  // namespace brdpatch
