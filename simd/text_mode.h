// The text mode of DOS-family systems, on bytes: the two bytes that it
// treats specially, and the bytes that it changes, written once for one
// byte, as the definitions of the marks take them, and for a vector of
// bytes, as the kernels over a vector type V take them. Each byte is looked
// at with the one before it and the one after it.
#pragma once

namespace simd {

// Dropped wherever it stands when a file or a reply is read; written before
// every line feed.
inline constexpr unsigned char kCarriageReturn = 0x0D;
// The end of a file or of standard input: nothing after it is read.
inline constexpr unsigned char kCtrlZ = 0x1A;

namespace {  // a copy for each file of kernels (simd/vector.h)

// A CR not followed by an LF: the text mode drops it. `after` is -1 past
// the end of the text.
constexpr bool is_lone_cr(int c, int after) { return c == kCarriageReturn && after != '\n'; }
// An LF that does not follow a CR: the text mode writes a CR before it.
// `before` is -1 before the start of the text.
constexpr bool is_lone_lf(int c, int before) { return c == '\n' && before != kCarriageReturn; }
// A byte that the text mode changes: a Ctrl-Z, where the text ends, and a
// lone CR or LF.
constexpr bool changed_by_text_mode(int c, int before, int after) {
  return c == kCtrlZ || is_lone_cr(c, after) || is_lone_lf(c, before);
}

// The same for each byte of `v`, with `before` and `after` the vectors one
// byte before and one byte after it.
template <typename V>
typename V::Vector lone_crs(typename V::Vector v, typename V::Vector after) {
  return V::but_not(V::is(v, kCarriageReturn), V::is(after, '\n'));
}
template <typename V>
typename V::Vector lone_lfs(typename V::Vector v, typename V::Vector before) {
  return V::but_not(V::is(v, '\n'), V::is(before, kCarriageReturn));
}
template <typename V>
typename V::Vector changed_by_text_mode(typename V::Vector v, typename V::Vector before,
                                        typename V::Vector after) {
  return V::either(V::is(v, kCtrlZ), V::either(lone_crs<V>(v, after), lone_lfs<V>(v, before)));
}

}  // namespace
}  // namespace simd
