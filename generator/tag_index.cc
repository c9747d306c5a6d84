#include "generator/tag_index.h"

#include "simd/tag_kernel.h"

namespace brdclone {

void mark_tags_plain(const unsigned char* p, std::size_t n, std::uint64_t* tags, std::uint64_t* stops) {
  simd::mark_bytes<simd::tag_marks_of>(p, n, tags, stops);
}

static_assert(
    [] {
      for (unsigned c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        if (TagIndex::may_leave_state(byte) != (simd::is_letter_of_a_run(byte) || byte == '/')) return false;
      }
      return true;
    }(),
    "the state may be left by the letters of the runs and by /");

}  // namespace brdclone
