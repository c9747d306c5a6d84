#include "rewriter/record_index.h"

#include "rewriter/patch.h"
#include "textio/block.h"
#include "textio/text_mode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The words from 1 to `last` have a byte on each side of them in the block.
std::size_t last_inner_word(std::size_t n) { return n < 65 ? 0 : (n - 65) / 64; }

#if defined(__x86_64__)
// Every x86-64 processor has SSE2: sixteen bytes at a time, each with the one
// before and the one after it.
void mark_sse2(const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* runs) {
  const auto is = [](__m128i v, unsigned char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)));
  };
  const auto bits = [](__m128i found) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found)));
  };
  const std::size_t last = last_inner_word(n);
  mark_one_by_one(p, n, 0, n < 64 ? n : 64, scan, runs);
  for (std::size_t word = 1; word <= last; ++word) {
    std::uint64_t scan_bits = 0;
    std::uint64_t run_bits = 0;
    for (std::size_t part = 0; part < 4; ++part) {
      const unsigned char* q = p + word * 64 + part * 16;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q - 1));
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
      const __m128i lf_after = is(after, '\n');
      const __m128i cr_after = is(after, kCarriageReturn);
      const __m128i z_after = is(after, kCtrlZ);
      const __m128i odd = _mm_or_si128(
          is(v, kCtrlZ), _mm_or_si128(_mm_andnot_si128(lf_after, is(v, kCarriageReturn)),
                                      _mm_andnot_si128(is(before, kCarriageReturn), is(v, '\n'))));
      const __m128i stop = _mm_or_si128(odd, is(v, kEndMarker));
      __m128i starts_record = _mm_or_si128(is(after, '0'), is(after, '1'));
      starts_record = _mm_or_si128(starts_record, _mm_or_si128(is(after, 'T'), is(after, kEndMarker)));
      starts_record = _mm_or_si128(starts_record, _mm_or_si128(cr_after, _mm_or_si128(lf_after, z_after)));
      const __m128i record_t = _mm_and_si128(is(v, 'T'), starts_record);
      scan_bits |= bits(_mm_or_si128(stop, record_t)) << (part * 16);
      run_bits |= bits(_mm_or_si128(stop, is(v, ' '))) << (part * 16);
    }
    scan[word] = scan_bits;
    runs[word] = run_bits;
  }
  if (n > 64) mark_one_by_one(p, n, (last + 1) * 64, n, scan, runs);
}

__attribute__((target("avx2"))) __m256i is_avx2(__m256i v, unsigned char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(c)));
}

// The same with AVX2, thirty-two bytes at a time, where the processor has it.
__attribute__((target("avx2"))) void mark_avx2(const unsigned char* p, std::size_t n, std::uint64_t* scan,
                                               std::uint64_t* runs) {
  const std::size_t last = last_inner_word(n);
  mark_one_by_one(p, n, 0, n < 64 ? n : 64, scan, runs);
  for (std::size_t word = 1; word <= last; ++word) {
    std::uint64_t scan_bits = 0;
    std::uint64_t run_bits = 0;
    for (std::size_t part = 0; part < 2; ++part) {
      const unsigned char* q = p + word * 64 + part * 32;
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
      const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
      const __m256i lf_after = is_avx2(after, '\n');
      const __m256i cr_after = is_avx2(after, kCarriageReturn);
      const __m256i z_after = is_avx2(after, kCtrlZ);
      const __m256i odd = _mm256_or_si256(
          is_avx2(v, kCtrlZ),
          _mm256_or_si256(_mm256_andnot_si256(lf_after, is_avx2(v, kCarriageReturn)),
                          _mm256_andnot_si256(is_avx2(before, kCarriageReturn), is_avx2(v, '\n'))));
      const __m256i stop = _mm256_or_si256(odd, is_avx2(v, kEndMarker));
      __m256i starts_record = _mm256_or_si256(is_avx2(after, '0'), is_avx2(after, '1'));
      starts_record =
          _mm256_or_si256(starts_record, _mm256_or_si256(is_avx2(after, 'T'), is_avx2(after, kEndMarker)));
      starts_record =
          _mm256_or_si256(starts_record, _mm256_or_si256(cr_after, _mm256_or_si256(lf_after, z_after)));
      const __m256i record_t = _mm256_and_si256(is_avx2(v, 'T'), starts_record);
      const auto bits = [](__m256i found) __attribute__((target("avx2"))) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(found)));
      };
      scan_bits |= bits(_mm256_or_si256(stop, record_t)) << (part * 32);
      run_bits |= bits(_mm256_or_si256(stop, is_avx2(v, ' '))) << (part * 32);
    }
    scan[word] = scan_bits;
    runs[word] = run_bits;
  }
  if (n > 64) mark_one_by_one(p, n, (last + 1) * 64, n, scan, runs);
}

#endif

}  // namespace

RecordIndex::RecordIndex()
    : scan_(std::make_unique<std::uint64_t[]>(textio::MarkedBlock::kWords)),
      runs_(std::make_unique<std::uint64_t[]>(textio::MarkedBlock::kWords)) {}

void RecordIndex::mark(const unsigned char* p, std::size_t n, std::uint64_t* scan, std::uint64_t* runs,
                       textio::MarkWay way) {
  switch (textio::way_to_mark(way)) {
#if defined(__x86_64__)
    case textio::MarkWay::kAvx2:
      return mark_avx2(p, n, scan, runs);
    case textio::MarkWay::kSse2:
      return mark_sse2(p, n, scan, runs);
#endif
    default:
      return mark_one_by_one(p, n, 0, n, scan, runs);
  }
}

void RecordIndex::index(const textio::SourceStream& fs) {
  if (!block_.is_current(fs)) mark(block_.base(), block_.size(), scan_.get(), runs_.get());
}

}  // namespace brdpatch
