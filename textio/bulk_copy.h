// The text of a SourceStream copied to a DestStream, or read past, up to the
// next character of a simd::StopSet, a window of 16 bytes at a time: the
// filters' way through what needs no look of their own.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>

#include "simd/stop_set.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace textio {

// Copies characters from `from` to `to`, exactly as SourceStream::get() and
// DestStream::put() one by one would, up to the next character in `stops`.
// Returns that character, read but not written, or SourceStream::kEnd at the
// end of the text.
template <unsigned char... kStops>
int copy_to_stop(simd::StopSet<kStops...> stops, SourceStream& from, DestStream& to) {
  constexpr std::size_t kWindow = stops.kWindow;
  static_assert(kWindow <= DestStream::kSpare, "a window fits in the free space of any output");
  for (;;) {
    // A window at a time, up to the first byte that needs a look of its
    // own: every byte before it comes out as it went in (in a CR LF, the CR
    // is dropped and the LF written as CR LF). That byte, and the last few
    // of a block, go through get() and put().
    const std::span<unsigned char> space = to.free_space();
    const std::span<const unsigned char> unread = from.unread();
    const unsigned char* in = unread.data();
    unsigned char* out = space.data();
    for (std::size_t left = std::min(unread.size(), space.size()); left >= kWindow; left -= kWindow) {
      const unsigned looks = stops.looks_in(in);
      std::memcpy(out, in, kWindow);
      if (looks != 0) {
        in += std::countr_zero(looks);
        out += std::countr_zero(looks);
        break;
      }
      in += kWindow;
      out += kWindow;
    }
    from.skip(static_cast<std::size_t>(in - unread.data()));
    to.commit(out);
    const int c = from.get();
    if (c == SourceStream::kEnd || stops.ends_copy(c)) return c;
    to.put(c);
  }
}

// Reads past characters of `from`, exactly as SourceStream::get() one by
// one would, up to the next character in `stops`, and returns it, or
// SourceStream::kEnd at the end of the text.
template <unsigned char... kStops>
int skip_to_stop(simd::StopSet<kStops...> stops, SourceStream& from) {
  constexpr std::size_t kWindow = stops.kWindow;
  for (;;) {
    const std::span<const unsigned char> unread = from.unread();
    const unsigned char* in = unread.data();
    for (std::size_t left = unread.size(); left >= kWindow; left -= kWindow) {
      const unsigned ends = stops.ends_in(in);
      if (ends != 0) {
        in += std::countr_zero(ends);
        break;
      }
      in += kWindow;
    }
    from.skip(static_cast<std::size_t>(in - unread.data()));
    const int c = from.get();
    if (c == SourceStream::kEnd || stops.ends_copy(c)) return c;
  }
}

}  // namespace textio
