#include "generator/copy_tagged.h"

namespace brdclone {

namespace {

bool is_digit(int ch) { return ch >= '0' && ch <= '9'; }

// With every flag clear, only these characters can change a flag; all others
// are copied as they come.
constexpr textio::StopSet kPatternStarts("N/VG");

}  // namespace

void tag_step(TagFlags& flags, int ch) {
  auto& [replace, Nflag, Cflag, Vflag, CCflag, Gflag, Dflag] = flags;
  // "N-" and "/x".
  if (ch == 'N') {
    Nflag = 1;
    Cflag = 0;
  } else if (ch == '/') {
    Nflag = 0;
    Cflag = 1;
  } else if ((Nflag == 1 && ch == '-') || (Cflag == 1 && !is_digit(ch))) {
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

void copy_tagged(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, TagFlags& flags) {
  for (;;) {
    if (flags == TagFlags{}) s_ptr.copy_until(kPatternStarts, d_ptr);
    const int ch = s_ptr.get();
    // The number of a completed pattern is written before the end test, so the
    // last character of the source gets its number too.
    if (flags.replace == 1) {
      flags.replace = 0;
      d_ptr.put(n);
    }
    if (ch == textio::SourceStream::kEnd) return;
    tag_step(flags, ch);
    d_ptr.put(ch);
  }
}

}  // namespace brdclone
