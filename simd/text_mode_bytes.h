// The bytes that the text mode changes, written once: for one byte, as the
// definitions of the marks take them, and for a vector of bytes, as the
// kernels over a vector type V (simd::Sse2, simd::Avx2, simd::Neon) take
// them. Each byte is looked at with the one before it and the one after it.
#pragma once

#include "textio/text_mode.h"

namespace simd {

// Each file that includes this one has a copy of its own (an unnamed
// namespace), so that none compiled for AVX2 serves another file: the
// kernel headers may include it.
namespace {

// A CR not followed by an LF: the text mode drops it. `after` is -1 past
// the end of the text.
constexpr bool is_lone_cr(int c, int after) { return c == textio::kCarriageReturn && after != '\n'; }
// An LF that does not follow a CR: the text mode writes a CR before it.
// `before` is -1 before the start of the text.
constexpr bool is_lone_lf(int c, int before) { return c == '\n' && before != textio::kCarriageReturn; }
// A byte that the text mode changes: a Ctrl-Z, where the text ends, and a
// lone CR or LF.
constexpr bool changed_by_text_mode(int c, int before, int after) {
  return c == textio::kCtrlZ || is_lone_cr(c, after) || is_lone_lf(c, before);
}

// The same for each byte of `v`, with `before` and `after` the vectors one
// byte before and one byte after it.
template <typename V>
typename V::Vector lone_crs(typename V::Vector v, typename V::Vector after) {
  return V::but_not(V::is(v, textio::kCarriageReturn), V::is(after, '\n'));
}
template <typename V>
typename V::Vector lone_lfs(typename V::Vector v, typename V::Vector before) {
  return V::but_not(V::is(v, '\n'), V::is(before, textio::kCarriageReturn));
}
template <typename V>
typename V::Vector changed_by_text_mode(typename V::Vector v, typename V::Vector before,
                                        typename V::Vector after) {
  return V::either(V::is(v, textio::kCtrlZ), V::either(lone_crs<V>(v, after), lone_lfs<V>(v, before)));
}

}  // namespace
}  // namespace simd
