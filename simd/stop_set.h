// The characters at which a bulk copy of the text stops, and how the copy
// finds them sixteen bytes at a time.
#pragma once

#include <cstddef>

#include "simd/text_mode.h"

// A window is looked at with a few compares of the vector type that every
// processor of the build's kind has, SSE2 on x86-64 and NEON on AArch64;
// elsewhere one byte at a time. The stops are constants of the type, so the
// choice is made at build time, not from a table.
#if BRD_HAVE_SSE2
#include "simd/sse2.h"
#define BRD_STOP_VECTOR Sse2
#elif BRD_HAVE_NEON
#include "simd/neon.h"
#define BRD_STOP_VECTOR Neon
#endif

namespace simd {

#ifdef BRD_STOP_VECTOR
using StopVector = BRD_STOP_VECTOR;
#endif

// The characters (one to four) that a caller of the bulk copy
// (textio::copy_to_stop()) wants to look at itself, none of them a
// control character. The copy also stops at a Ctrl-Z, the end of the text.
// The stops are part of the type, so that the look at a window is made
// with constants.
template <unsigned char... kStops>
class StopSet {
  static_assert(sizeof...(kStops) >= 1 && sizeof...(kStops) <= 4, "one to four stops");
  static_assert(((kStops >= 0x20) && ...), "control characters are the stream's own");

 public:
  // The bulk copy looks at the text in windows of this many bytes.
  static constexpr std::size_t kWindow = 16;

  // `c` is one of the stops, or the Ctrl-Z that ends the text.
  static constexpr bool ends_copy(int c) { return c == kCtrlZ || ((c == kStops) || ...); }

  // For the window at `p`: bit i is set when byte i ends a copy.
  static unsigned ends_in(const unsigned char* p) {
#ifdef BRD_STOP_VECTOR
    return mask(ends(StopVector::load(p)));
#else
    return ends_in_one_by_one(p);
#endif
  }

  // For the window at `p`: bit i is set when byte i cannot be copied as it
  // stands: a byte that ends a copy, a carriage return that is not followed
  // by a line feed in the window, or a line feed that does not follow a
  // carriage return in the window. The usual line end, CR LF, stays as it is.
  static unsigned looks_in(const unsigned char* p) {
#ifdef BRD_STOP_VECTOR
    const StopVector::Vector window = StopVector::load(p);
    const unsigned cr = mask(StopVector::is(window, kCarriageReturn));
    const unsigned lf = mask(StopVector::is(window, '\n'));
    const unsigned cr_lf = cr & lf >> 1;  // the CR of each CR LF
    return mask(ends(window)) | (cr & ~cr_lf) | (lf & ~(cr_lf << 1));
#else
    return looks_in_one_by_one(p);
#endif
  }

  // ends_in() and looks_in() one byte at a time, as they are defined.
  static constexpr unsigned ends_in_one_by_one(const unsigned char* p) {
    unsigned found = 0;
    for (std::size_t i = 0; i < kWindow; ++i) {
      if (ends_copy(p[i])) found |= 1U << i;
    }
    return found;
  }
  static constexpr unsigned looks_in_one_by_one(const unsigned char* p) {
    unsigned found = ends_in_one_by_one(p);
    for (std::size_t i = 0; i < kWindow; ++i) {
      const bool lone_cr = is_lone_cr(p[i], i + 1 < kWindow ? p[i + 1] : -1);
      const bool lone_lf = is_lone_lf(p[i], i > 0 ? p[i - 1] : -1);
      if (lone_cr || lone_lf) found |= 1U << i;
    }
    return found;
  }

 private:
#ifdef BRD_STOP_VECTOR
  static_assert(kWindow == StopVector::kWidth, "a window is one vector");
  static unsigned mask(StopVector::Vector bytes) { return static_cast<unsigned>(StopVector::bits(bytes)); }
  static StopVector::Vector ends(StopVector::Vector window) {
    StopVector::Vector found = StopVector::is(window, kCtrlZ);
    ((found = StopVector::either(found, StopVector::is(window, kStops))), ...);
    return found;
  }
#endif
};

}  // namespace simd
