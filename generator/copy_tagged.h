// The tagging copy of brdclone.
#pragma once

#include <cstdint>
#include <span>

#include "simd/implementation.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace brdclone {

// What the tagging has seen of the patterns so far. One state serves a whole
// run: it is cleared once, and each copy starts where the previous one left it.
struct TagFlags {
  std::int8_t replace = 0;  // a pattern has just been completed: the copy number comes next
  std::int8_t Nflag = 0;    // the last character was "N"
  std::int8_t Cflag = 0;    // the last character was "/"
  std::int8_t Vflag = 0;    // a "V" was seen
  std::int8_t CCflag = 0;   // a "C" followed a "V"
  std::int8_t Gflag = 0;    // a "G" was seen
  std::int8_t Dflag = 0;    // an "N" followed a "G"

  friend bool operator==(const TagFlags&, const TagFlags&) = default;
};

// Takes one character of the source through the rules: first those of the
// "N-" and "/x" patterns (Nflag and Cflag), then those of "VCC" and "GND"
// (Vflag, CCflag, Gflag and Dflag). Sets `replace` when `ch` completes a
// pattern. In every branch, a flag that the branch does not name keeps its
// value.
constexpr void tag_step(TagFlags& flags, int ch) {
  auto& [replace, Nflag, Cflag, Vflag, CCflag, Gflag, Dflag] = flags;
  // "N-" and "/x".
  if (ch == 'N') {
    Nflag = 1;
    Cflag = 0;
  } else if (ch == '/') {
    Nflag = 0;
    Cflag = 1;
  } else if ((Nflag == 1 && ch == '-') || (Cflag == 1 && !(ch >= '0' && ch <= '9'))) {
    Nflag = 0;
    Cflag = 0;
    replace = 1;
  } else {
    Nflag = 0;
    Cflag = 0;
  }

  // "VCC" and "GND".
  if (ch == 'V') {
    Vflag = 1;
  } else if (Vflag == 1 && ch == 'C') {
    CCflag = 1;
    Vflag = 0;
  } else if (CCflag == 1 && ch == 'C') {
    replace = 1;
    CCflag = 0;
  } else if (ch == 'G') {
    Gflag = 1;
  } else if (Gflag == 1 && ch == 'N') {
    Dflag = 1;
    Gflag = 0;
  } else if (Dflag == 1 && ch == 'D') {
    replace = 1;
    Dflag = 0;
  } else {
    Vflag = 0;
    CCflag = 0;
    Gflag = 0;
    Dflag = 0;
  }
}

// Copies `s_ptr` to `d_ptr` up to the end of the source, writing the copy
// number `n` right after each character that completes a pattern: "N-", a
// "/" followed by a character other than a digit, "N" or "/", "VCC" and "GND".
//
// Most of the source is copied straight from the blocks of the file, from one
// pattern letter to the next in one step, the letters and what follows them
// through the rules, by the kernels of `implementation`; what that fast
// path is not sure of goes through copy_tagged_plain(), a character at a
// time.
void copy_tagged(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, TagFlags& flags,
                 const simd::Implementation& implementation);

// Writes the copies numbered `numbers`, in this order, in one pass: `d_ptr`
// is a stream of as many outputs (see DestStream), output i with the value
// numbers[i] of its varying bytes. Each copy starts in the state that the
// one before it ended in, the first in `flags`, which end as those of the
// first copy. The copies after the first start in the state that the
// source's last bytes leave, and differ from the first only up to its first
// character after which the state is the same whatever it was before: each
// takes a start of its own up to there. True when each copy is as
// copy_tagged() writes it in its turn. Otherwise (the source's end could not
// tell its state, or its text ended at a Ctrl-Z before it, or the source
// changed) only the first copy is; the others must be made again, from
// `flags`.
bool copy_tagged_together(textio::SourceStream& s_ptr, textio::DestStream& d_ptr,
                          std::span<const unsigned char> numbers, TagFlags& flags,
                          const simd::Implementation& implementation);

// The same, by the rules alone: a copy up to the next pattern letter, and
// tag_step() for each character from there until every flag is clear.
void copy_tagged_plain(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, TagFlags& flags);

}  // namespace brdclone
