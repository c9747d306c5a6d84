#include "generator/tag_index.h"

#include "generator/tag_kernel.h"
#include "simd/text_mode_bytes.h"
#include "textio/text_mode.h"

namespace brdclone {

using textio::kCarriageReturn;
using textio::kCtrlZ;

unsigned tag_marks_of(const unsigned char* p, std::size_t n, std::size_t i) {
  const auto at = [&](std::ptrdiff_t offset) -> int {
    const auto j = static_cast<std::ptrdiff_t>(i) + offset;
    return j >= 0 && static_cast<std::size_t>(j) < n ? p[j] : -1;
  };
  const auto letter = [&](std::ptrdiff_t offset) {
    const int c = at(offset);
    return c >= 0 && is_letter_of_a_run(static_cast<unsigned char>(c));
  };
  const unsigned char c = p[i];
  const int before = at(-1);
  const bool digit = c >= '0' && c <= '9';
  // "N-", and "/" with a character other than a digit, "N" or "/".
  const bool after_n_or_slash =
      (c == '-' && before == 'N') || (before == '/' && !digit && c != 'N' && c != '/');
  // "VCC" or "GND" as a run of letters of its own.
  const bool vcc_gnd =
      ((c == 'C' && before == 'C' && at(-2) == 'V') || (c == 'D' && before == 'N' && at(-2) == 'G')) &&
      !letter(-3);
  const bool changed = simd::changed_by_text_mode(c, before, at(1));
  const bool slash_before_cr = c == '/' && at(1) == kCarriageReturn;
  // The first letter of a run of four letters or more.
  const bool long_run = letter(0) && !letter(-1) && letter(1) && letter(2) && letter(3);
  const bool tag = after_n_or_slash || vcc_gnd;
  const bool stop = changed || slash_before_cr || long_run;
  return (tag ? 1U : 0U) | (stop ? 2U : 0U);
}

void mark_tags_plain(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops) {
  simd::mark_bytes<tag_marks_of>(p, n, tags, stops);
}

namespace {

constexpr simd::Kernel<simd::MarkWords> kTagKernels[] = {
#if BRD_HAVE_AVX512
    {"avx512", simd::kAvx512Kernel, mark_tag_words_avx512},
#endif
#if BRD_HAVE_AVX2
    {"avx2", simd::kAvx2Kernel, mark_tag_words_avx2},
#endif
#if BRD_HAVE_SSE2
    {"sse2", simd::kSse2, mark_tag_words_sse2},
#endif
#if BRD_HAVE_NEON
    {"neon", simd::kNeon, mark_tag_words_neon},
#endif
    {"plain", simd::kPlain, simd::mark_words_bytewise<tag_marks_of>},
};

}  // namespace

std::span<const simd::Kernel<simd::MarkWords>> tag_kernels() { return kTagKernels; }

const simd::Kernel<simd::MarkWords>& fastest_tag_kernel() {
  static const simd::Kernel<simd::MarkWords>* chosen = nullptr;
  if (chosen == nullptr) chosen = &simd::fastest(tag_kernels());
  return *chosen;
}

static_assert(
    [] {
      for (unsigned c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        if (TagIndex::may_leave_state(byte) != (is_letter_of_a_run(byte) || byte == '/')) return false;
      }
      return true;
    }(),
    "the state may be left by the letters of the runs and by /");

}  // namespace brdclone
