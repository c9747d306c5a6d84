// brdclone: asks for a board file and a copy count given as one character, and
// writes the numbered copies from the highest number down to '1', each with
// its net-like names tagged with the copy number.
#include "generator/copy_tagged.h"
#include "generator/file_cpy.h"
#include "generator/texts.h"
#include "textio/console.h"
#include "textio/dest_stream.h"
#include "textio/pass.h"
#include "textio/same_file.h"
#include "textio/source_stream.h"

namespace {

// Makes copy `n` of `name` as `dest`. Returns false after showing why, when it
// could not.
bool make_copy(const textio::Bytes& name, const textio::Bytes& dest, char n, brdclone::TagFlags& flags,
               textio::Console& console) {
  textio::SourceStream s_ptr(name);
  if (!s_ptr.is_open()) {
    console.write(brdclone::kCannotOpenSource);
    return false;
  }
  if (s_ptr.failed()) {
    console.write(brdclone::kCannotReadSource);
    return false;
  }
  // The copy would take the place of the source.
  if (textio::same_file(name, dest)) {
    console.write(brdclone::kSameFile);
    return false;
  }
  textio::DestStream d_ptr(dest);
  if (!d_ptr.is_open()) {
    console.write(brdclone::kCannotOpenDest);
    return false;
  }

  brdclone::copy_tagged(s_ptr, d_ptr, n, flags);
  return textio::end_pass(s_ptr, d_ptr, true, console,
                          {brdclone::kCannotReadSource, {}, brdclone::kCannotWriteDest});
}

}  // namespace

int main() {
  textio::Console console;
  brdclone::TagFlags flags;  // cleared once, for all the copies of the run

  console.write(brdclone::kNamePrompt);
  const textio::Bytes name = console.read_line();
  console.write(brdclone::kCountPrompt);
  // The count is one character, compared with '0' as a signed 8-bit value;
  // the end of input gives -1 and so no copies.
  signed char n = static_cast<signed char>(console.read_char());

  bool all_made = true;
  textio::Bytes dest;
  for (; n > '0'; --n) {
    brdclone::file_cpy(name, dest, n);
    console.write(dest);
    console.write("\n");
    if (!make_copy(name, dest, n, flags, console)) all_made = false;
  }
  return all_made && !console.failed() ? 0 : 1;
}
