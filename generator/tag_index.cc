#include "generator/tag_index.h"

#include <bit>
#include <cstring>

#include "textio/block.h"
#include "textio/text_mode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace brdclone {

namespace {

// One mask a kind of byte, for 64 bytes: bit i stands for byte i.
struct Kinds {
  std::uint64_t v = 0, c = 0, g = 0, n = 0, d = 0;  // the letters of VCC, GND and N-
  std::uint64_t slash = 0, dash = 0, digit = 0;
  std::uint64_t cr = 0, lf = 0, ctrl_z = 0;
};

// The kinds of the `size` bytes at `p` (64 at most), one by one: the
// definition, and the last few bytes of a block.
Kinds kinds_one_by_one(const unsigned char* p, std::size_t size) {
  Kinds k;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const unsigned char c = p[i];
    if (c == 'V') k.v |= bit;
    if (c == 'C') k.c |= bit;
    if (c == 'G') k.g |= bit;
    if (c == 'N') k.n |= bit;
    if (c == 'D') k.d |= bit;
    if (c == '/') k.slash |= bit;
    if (c == '-') k.dash |= bit;
    if (c >= '0' && c <= '9') k.digit |= bit;
    if (c == textio::kCarriageReturn) k.cr |= bit;
    if (c == '\n') k.lf |= bit;
    if (c == textio::kCtrlZ) k.ctrl_z |= bit;
  }
  return k;
}

#if defined(__x86_64__)
// The kinds of `count` whole words of 64 bytes from `p`, into `out`. Every
// x86-64 processor has SSE2: sixteen bytes at a time.
void kinds_sse2(const unsigned char* p, std::size_t count, Kinds* out) {
  const auto bits = [](__m128i found) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(found)));
  };
  for (std::size_t w = 0; w < count; ++w, p += 64) {
    Kinds k;
    for (std::size_t part = 0; part < 4; ++part) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
      const auto is = [&](char c) { return bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))); };
      const auto at = static_cast<int>(16 * part);
      k.v |= is('V') << at;
      k.c |= is('C') << at;
      k.g |= is('G') << at;
      k.n |= is('N') << at;
      k.d |= is('D') << at;
      k.slash |= is('/') << at;
      k.dash |= is('-') << at;
      k.cr |= is(static_cast<char>(textio::kCarriageReturn)) << at;
      k.lf |= is('\n') << at;
      k.ctrl_z |= is(static_cast<char>(textio::kCtrlZ)) << at;
      // '0' to '9': the byte less '0', its top bit flipped, is below -118 as a signed byte.
      const __m128i shifted =
          _mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), _mm_set1_epi8(static_cast<char>(0x80)));
      k.digit |= bits(_mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(0x80 + 10)))) << at;
    }
    out[w] = k;
  }
}

// The same with AVX2, thirty-two bytes at a time, where the processor has it.
__attribute__((target("avx2"))) void kinds_avx2(const unsigned char* p, std::size_t count, Kinds* out) {
  for (std::size_t w = 0; w < count; ++w, p += 64) {
    Kinds k;
    for (std::size_t part = 0; part < 2; ++part) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
      const auto at = static_cast<int>(32 * part);
#define BRD_IS(c)                                                                              \
  (static_cast<std::uint64_t>(                                                                 \
       static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))))) \
   << at)
      k.v |= BRD_IS('V');
      k.c |= BRD_IS('C');
      k.g |= BRD_IS('G');
      k.n |= BRD_IS('N');
      k.d |= BRD_IS('D');
      k.slash |= BRD_IS('/');
      k.dash |= BRD_IS('-');
      k.cr |= BRD_IS(static_cast<char>(textio::kCarriageReturn));
      k.lf |= BRD_IS('\n');
      k.ctrl_z |= BRD_IS(static_cast<char>(textio::kCtrlZ));
#undef BRD_IS
      const __m256i shifted = _mm256_xor_si256(_mm256_sub_epi8(v, _mm256_set1_epi8('0')),
                                               _mm256_set1_epi8(static_cast<char>(0x80)));
      const __m256i digit = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0x80 + 10)), shifted);
      k.digit |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(digit))) << at;
    }
    out[w] = k;
  }
}
#endif

// The kinds of `count` whole words of 64 bytes from `p`, into `out`.
void kinds_of_words(const unsigned char* p, std::size_t count, Kinds* out, TagIndex::Way way) {
#if defined(__x86_64__)
  static const auto fastest = __builtin_cpu_supports("avx2") ? kinds_avx2 : kinds_sse2;
  if (way == TagIndex::Way::kFastest) return fastest(p, count, out);
  if (way == TagIndex::Way::kSse2) return kinds_sse2(p, count, out);
#endif
  for (std::size_t w = 0; w < count; ++w) out[w] = kinds_one_by_one(p + 64 * w, 64);
}

std::uint64_t letters(const Kinds& k) { return k.v | k.c | k.g | k.n | k.d; }

// `x` moved up by `by` bits (1 to 3), the bits of `before` (the word
// before) coming in; and moved down, with the bits of `after`.
std::uint64_t up(std::uint64_t x, std::uint64_t before, int by) { return x << by | before >> (64 - by); }
std::uint64_t down(std::uint64_t x, std::uint64_t after, int by) { return x >> by | after << (64 - by); }

}  // namespace

TagIndex::TagIndex()
    : tags_(std::make_unique<std::uint64_t[]>(textio::kBlockSize / 64 + 1)),
      stops_(std::make_unique<std::uint64_t[]>(textio::kBlockSize / 64 + 1)) {}

bool TagIndex::is_letter(unsigned char c) {
  return c == 'V' || c == 'C' || c == 'G' || c == 'N' || c == 'D' || c == '/';
}

void TagIndex::mark(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops,
                    Way way) {
  const std::size_t words = (n + 63) / 64;
  const std::size_t whole = n / 64;
  // The kinds of the words are worked out a batch at a time, with the word
  // after the batch, which the last of it looks at.
  constexpr std::size_t kBatch = 64;
  Kinds kinds[kBatch + 1];
  Kinds before;
  for (std::size_t first = 0; first < words; first += kBatch) {
    const std::size_t count = words - first < kBatch + 1 ? words - first : kBatch + 1;
    const std::size_t fast = whole > first ? (whole - first < count ? whole - first : count) : 0;
    kinds_of_words(p + 64 * first, fast, kinds, way);
    for (std::size_t i = fast; i < count; ++i)
      kinds[i] = kinds_one_by_one(p + 64 * (first + i), n - 64 * (first + i));
    const std::size_t marked = count < kBatch ? count : kBatch;
    for (std::size_t i = 0; i < marked; ++i) {
      const Kinds& now = kinds[i];
      const Kinds after = i + 1 < count ? kinds[i + 1] : Kinds{};
      const std::uint64_t odd =
          now.ctrl_z | (now.cr & ~down(now.lf, after.lf, 1)) | (now.lf & ~up(now.cr, before.cr, 1));
      const std::uint64_t b = letters(now);
      if ((b | now.slash | now.dash | before.slash >> 63) == 0) {
        // No letter, "/" or "-" here, and no "/" just before: nothing to tag.
        tags[first + i] = 0;
        stops[first + i] = odd;
        before = now;
        continue;
      }
      const std::uint64_t b_before = letters(before);
      const std::uint64_t b_after = letters(after);
      // "N-", and "/" then a character other than a digit, "N" or "/".
      const std::uint64_t rule_a = (now.dash & up(now.n, before.n, 1)) |
                                   (up(now.slash, before.slash, 1) & ~(now.digit | now.n | now.slash));
      // "VCC" and "GND" as runs of their own.
      const std::uint64_t run_begins_two_before = ~up(b, b_before, 3);
      const std::uint64_t vcc =
          now.c & up(now.c, before.c, 1) & up(now.v, before.v, 2) & run_begins_two_before;
      const std::uint64_t gnd =
          now.d & up(now.n, before.n, 1) & up(now.g, before.g, 2) & run_begins_two_before;
      // Runs of four letters or more, from their first letter.
      const std::uint64_t long_run =
          b & ~up(b, b_before, 1) & down(b, b_after, 1) & down(b, b_after, 2) & down(b, b_after, 3);
      const std::uint64_t slash_cr = now.slash & down(now.cr, after.cr, 1);
      tags[first + i] = rule_a | vcc | gnd;
      stops[first + i] = odd | slash_cr | long_run;
      before = now;
    }
  }
}

void TagIndex::index(const textio::SourceStream& fs) {
  const std::span<const unsigned char> block = fs.block();
  if (fs.block_number() == block_number_ && block.data() == base_) return;
  block_number_ = fs.block_number();
  base_ = block.data();
  size_ = block.size() < textio::kBlockSize ? block.size() : textio::kBlockSize;
  mark(base_, size_, tags_.get(), stops_.get());
}

}  // namespace brdclone
