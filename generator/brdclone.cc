// brdclone: asks for a board file and a copy count given as one character, and
// writes the numbered copies from the highest number down to '1', each with
// its net-like names tagged with the copy number.
#include "generator/copy_tagged.h"
#include "generator/file_cpy.h"
#include "generator/texts.h"
#include "simd/implementation.h"
#include "textio/console.h"
#include "textio/pass.h"

namespace {

constexpr textio::PassTexts kTexts = {
    .cannot_open_source = brdclone::kCannotOpenSource,
    .cannot_read_source = brdclone::kCannotReadSource,
    .same_file = brdclone::kSameFile,
    .cannot_open_dest = brdclone::kCannotOpenDest,
    .unfinished = {},  // the copy ends with the source
    .cannot_write_dest = brdclone::kCannotWriteDest,
    .ended_early = {},
    .ended_at_ctrl_z = {},
};

// Makes copy `n` of `name` as `dest` with the kernels of `implementation`.
// Returns false after showing why, when it could not.
bool make_copy(const textio::Bytes& name, const textio::Bytes& dest, char n, brdclone::TagFlags& flags,
               const simd::Implementation& implementation, textio::Console& console) {
  textio::Pass pass(name, dest, console, kTexts);
  if (!pass.is_open()) return false;
  textio::SourceStream& s_ptr = pass.source();
  textio::DestStream& d_ptr = pass.dest();
  brdclone::copy_tagged(s_ptr, d_ptr, n, flags, implementation);
  return pass.end(true);
}

}  // namespace

int main() {
  textio::Console console("brdclone");
  brdclone::TagFlags flags;  // cleared once, for all the copies of the run
  const simd::Implementation& implementation = simd::implementation();

  // A dialogue that cannot be shown has said why on standard error; the run
  // makes no copy whose name it could not show.
  console.write(brdclone::kNamePrompt);
  if (console.failed()) return 1;
  const textio::Bytes name = console.read_line();
  console.write(brdclone::kCountPrompt);
  if (console.failed()) return 1;
  // The count is one character, compared with '0' as a signed 8-bit value;
  // the end of input gives -1 and so no copies.
  signed char n = static_cast<signed char>(console.read_char());

  bool all_made = true;
  textio::Bytes dest;
  for (; n > '0'; --n) {
    brdclone::file_cpy(name, dest, n);
    // The name and its line break in one write: a line shows whole or not at all.
    dest.push_back('\n');
    console.write(dest);
    if (console.failed()) return 1;
    dest.resize(dest.size() - 1);
    if (!make_copy(name, dest, n, flags, implementation, console)) all_made = false;
  }
  return all_made ? 0 : 1;
}
