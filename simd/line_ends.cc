#include "simd/line_ends.h"

#include <array>
#include <bit>
#include <cstring>

#include "simd/line_end_kernel.h"
#include "textio/text_mode.h"

namespace simd {

using textio::kCarriageReturn;

unsigned line_end_marks_of(const unsigned char* p, std::size_t n, std::size_t i) {
  const bool lone_cr = p[i] == kCarriageReturn && !(i + 1 < n && p[i + 1] == '\n');
  const bool lone_lf = p[i] == '\n' && !(i > 0 && p[i - 1] == kCarriageReturn);
  return (lone_cr ? 1U : 0U) | (lone_lf ? 2U : 0U);
}

void mark_line_ends_plain(const unsigned char* p, std::size_t n, std::uint64_t* crs, std::uint64_t* lfs) {
  mark_bytes<line_end_marks_of>(p, n, crs, lfs);
}

namespace {

constexpr Kernel<MarkWords> kLineEndKernels[] = {
#if BRD_HAVE_AVX2
    {"avx2", kAvx2, mark_line_end_words_avx2},
#endif
#if BRD_HAVE_SSE2
    {"sse2", kSse2, mark_line_end_words_sse2},
#endif
#if BRD_HAVE_NEON
    {"neon", kNeon, mark_line_end_words_neon},
#endif
    {"plain", kPlain, mark_words_bytewise<line_end_marks_of>},
};

// The `n` bytes at `p` up to and with the first Ctrl-Z.
std::size_t text_size(const unsigned char* p, std::size_t n) {
  const void* const ctrl_z = std::memchr(p, textio::kCtrlZ, n);
  return ctrl_z == nullptr ? n : static_cast<std::size_t>(static_cast<const unsigned char*>(ctrl_z) - p) + 1;
}

}  // namespace

std::span<const Kernel<MarkWords>> line_end_kernels() { return kLineEndKernels; }

const Kernel<MarkWords>& fastest_line_end_kernel() {
  static const Kernel<MarkWords>* chosen = nullptr;
  if (chosen == nullptr) chosen = &fastest(line_end_kernels());
  return *chosen;
}

unsigned char* rewrite_line_ends(const unsigned char* p, std::size_t n, unsigned char* out,
                                 MarkWords kernel) {
  n = text_size(p, n);
  // The marks of a part at a time, as the fast paths keep theirs. A CR LF
  // across two parts comes out as it went in: its CR is lone in the one and
  // dropped, its LF lone in the other and given a CR.
  std::array<std::uint64_t, MarkedPart::kWords + 1> crs;
  std::array<std::uint64_t, MarkedPart::kWords + 1> lfs;
  for (std::size_t done = 0; done < n; done += MarkedPart::kMarkedBytes) {
    const unsigned char* const part = p + done;
    const std::size_t size = n - done < MarkedPart::kMarkedBytes ? n - done : MarkedPart::kMarkedBytes;
    mark_part(part, size, kernel, kLineEndLookAround, crs.data(), lfs.data());
    // A word at a time while the 64 bytes after it can be read too: up to
    // each mark, the bytes as they are in one move (of which those before
    // the mark count), then a CR before a lone LF, whose LF goes with the
    // bytes after it, or nothing for a lone CR. The first two marks are
    // taken with no test of whether they are there (no branch to guess
    // wrong): one that is not there is taken as a mark of neither kind
    // where the bytes to copy start, and moves nothing.
    std::size_t w = 0;
    for (; (w + 2) * kWordBytes <= size; ++w) {
      const unsigned char* const word = part + w * kWordBytes;
      const std::uint64_t lone_crs = crs[w];
      const std::uint64_t lone_lfs = lfs[w];
      std::uint64_t marks = lone_crs | lone_lfs;
      const unsigned char* from = word;
      const auto take_mark = [&] {
        constexpr std::uint64_t kLast = std::uint64_t{1} << (kWordBytes - 1);
        const int at = std::countr_zero(marks | kLast);
        const std::uint64_t mark = marks & (std::uint64_t{1} << at);
        const unsigned char* const there = mark != 0 ? word + at : from;
        std::memcpy(out, from, kWordBytes);
        out += there - from;
        *out = kCarriageReturn;
        out += (lone_lfs & mark) != 0 ? 1 : 0;
        from = there + ((lone_crs & mark) != 0 ? 1 : 0);
        marks &= ~mark;
      };
      take_mark();
      take_mark();
      while (marks != 0) take_mark();
      std::memcpy(out, from, kWordBytes);
      out += word + kWordBytes - from;
    }
    // The last word or two, a byte at a time by the same marks.
    for (std::size_t i = w * kWordBytes; i < size; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << (i % kWordBytes);
      if ((crs[i / kWordBytes] & bit) != 0) continue;
      if ((lfs[i / kWordBytes] & bit) != 0) *out++ = kCarriageReturn;
      *out++ = part[i];
    }
  }
  return out;
}

void take_line_ends(textio::SourceStream& fs) {
  if (fs.rewritten()) return;
  unsigned char* const out = fs.rewrite_space().data();
  const std::span<const unsigned char> unread = fs.unread();
  unsigned char* const end =
      rewrite_line_ends(unread.data(), unread.size(), out, fastest_line_end_kernel().function);
  fs.take_rewritten(static_cast<std::size_t>(end - out));
}

}  // namespace simd
