// Where, in the marked part of a block (up to 64 KiB of it, see
// simd::MarkedPart), the fast path of patch_board() must look: the "T" of
// each record, the end marker, the spaces that end the fields of a record,
// and the bytes that the text mode changes. Both kinds of marks are found in
// one pass over the part, a vector at a time (simd/record_kernel.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd/mark_index.h"
#include "simd/record_kernel.h"
#include "textio/source_stream.h"

namespace brdpatch {

// How far the record kernels look on each side of a word: one byte.
inline constexpr std::size_t kRecordLookAround = 1;

class RecordIndex : public simd::MarkIndex {
 public:
  // An index whose marks `kernel` (an implementation's mark_records) makes.
  explicit RecordIndex(simd::MarkWords kernel) : MarkIndex(kernel, kRecordLookAround) {}

  // Marks the part of the current block of `fs` that its unread bytes start
  // in, unless it is marked already.
  void index(const textio::SourceStream& fs) {
    if (MarkIndex::index(fs.unread(), fs.block_number())) scan_marks_.start(part(), marks(kScan), base());
  }

  // The scan's marks in turn, from the first at or after `from` on.
  simd::MarkList& scan_marks(const unsigned char* from) {
    scan_marks_.seek(from);
    return scan_marks_;
  }
  // The fields' marks from `from` on, one after the other, and those of the
  // 64 bytes from `at` on, all in the part, bit i for at[i].
  simd::MarkCursor field_marks(const unsigned char* from) const { return cursor(kFields, from); }
  std::uint64_t field_marks_of_word(const unsigned char* at) const { return word_at(kFields, at); }

 private:
  static constexpr simd::Kind kScan = simd::Kind::kFirst;
  static constexpr simd::Kind kFields = simd::Kind::kSecond;

  simd::MarkList scan_marks_;
};

}  // namespace brdpatch
