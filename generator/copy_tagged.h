// The tagging copy of brdclone.
#pragma once

#include <cstdint>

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

// Takes one character of the source through the rules: rule A for "N-" and
// "/x", then rule B for "VCC" and "GND". Sets `replace` when `ch` completes a
// pattern.
void tag_step(TagFlags& flags, int ch);

// Copies `s_ptr` to `d_ptr` up to the end of the source, writing the copy
// number `n` right after each character that completes a pattern: "N-", a
// "/" followed by a character other than a digit, "N" or "/", "VCC" and "GND".
void copy_tagged(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, TagFlags& flags);

}  // namespace brdclone
