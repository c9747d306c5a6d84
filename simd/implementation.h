// An implementation: every kernel of the two filters compiled for one
// instruction set. They form one list, best first, the plain definitions
// last; main() hands the first that the processor runs to the filters, and
// the tests hold every one that it runs to the plain one.
//
// A new instruction set is two new files, its vector type (simd/<set>.h)
// and its kernels (simd/kernels_<set>.cc), and three edits: its flags in
// the top CMakeLists.txt, its place in simd/implementation.cc's list, and
// any features that simd/processor.h does not know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "simd/processor.h"

namespace simd {

// Sets two kinds of marks of words `first` to `last` of the block at `p`
// (kWordBytes a word, one bit a byte), each word with the family's
// look-around of bytes on either side of it in the block.
using MarkWords = void (*)(const unsigned char* p, std::size_t first, std::size_t last, std::uint64_t* one,
                           std::uint64_t* other);

// Rewrites words `first` to `last` of the text at `p` at `out`, each with a
// byte before it and the word after it in the text, as rewrite_line_ends()
// does (simd/line_ends.h), and returns the end of what they come to; sets
// `lone_cr` when they held a lone CR, which it dropped.
using RewriteLineEnds = unsigned char* (*)(const unsigned char* p, std::size_t first, std::size_t last,
                                           unsigned char* out, bool& lone_cr);

// Stores the word at `bytes` at `out`, each byte whose bit is set in
// `marked` (bit i for bytes[i]) followed by `extra`, and returns the end of
// what they come to (simd/insert.h).
using InsertAfterMarked = unsigned char* (*)(unsigned char* out, const unsigned char* bytes,
                                             std::uint64_t marked, unsigned char extra);

// Stores at `places` where the extra bytes of the word go that the
// insertion puts after each byte marked in `marked`, the word's first byte
// being at `at`, and returns the end of what they come to (simd/insert.h).
using PlaceInserted = std::uint32_t* (*)(std::uint32_t* places, std::uint32_t at, std::uint64_t marked);

// Words of a part of a block, one after the other, with their marks: word
// w is the 64 bytes at bytes + 64 w, and its mark of byte i is bit
// `shift` + i of marks[w] and marks[w + 1] together (simd::marks_from()),
// as MarkedPart::word_at() reads it.
struct MarkedWords {
  const unsigned char* bytes;
  const std::uint64_t* marks;
  unsigned shift;  // 0 to 63
  std::size_t count;
};

// Where the places of the extra bytes go (see PlaceInserted): the end of
// those stored so far, and the place of the first byte stored.
struct Places {
  std::uint32_t* end;
  std::uint32_t at;
};

// InsertAfterMarked for each of `words` in turn, storing from `out` on,
// and returns the end of what they come to; PlaceInserted for each too,
// where `places` is not null, moving its end past theirs. The stores go
// past that end as the last word's would.
using InsertWords = unsigned char* (*)(unsigned char* out, const MarkedWords& words, unsigned char extra,
                                       Places* places);

struct Implementation {
  const char* name;                       // as the tests and the perftests show it
  unsigned needs;                         // the Features it runs on; kPlain for the plain definitions
  MarkWords mark_records;                 // brdpatch's records (simd/record_kernel.h)
  MarkWords mark_tags;                    // brdclone's tags (simd/tag_kernel.h)
  RewriteLineEnds rewrite_line_ends;      // lone CRs and LFs (simd/line_end_kernel.h)
  InsertAfterMarked insert_after_marked;  // the copy numbers (simd/vector.h)
  PlaceInserted place_inserted;           // and where they go, for several copies (simd/vector.h)
  InsertWords insert_words;               // both for a stretch of words (simd/vector.h)
  // brdpatch's walk over a block compiled for AVX2, BMI1 and BMI2 too,
  // which `needs` then holds (rewriter/patch.cc).
  bool walk_bmi2;
};

// What a function compiled for that walk is marked with: nothing in a
// build without AVX2, where no implementation takes it.
#if BRD_HAVE_AVX2
#define BRD_TARGET_AVX2_BMI2 [[gnu::target("avx2,bmi,bmi2")]]
#else
#define BRD_TARGET_AVX2_BMI2
#endif

// The plain definitions, byte by byte: the last of the list.
extern const Implementation kPlainImplementation;

// The implementations of this build, best first; the last, the plain
// definitions, runs on any processor.
std::span<const Implementation* const> implementations();

// The first implementation that this processor runs: for main() to hand
// to the filters.
const Implementation& implementation();

}  // namespace simd
