// brdclone: asks for a board file and a copy count given as one character, and
// writes the numbered copies from the highest number down to '1', each with
// its net-like names tagged with the copy number.
#include <cstddef>
#include <span>

#include "generator/copy_tagged.h"
#include "generator/file_cpy.h"
#include "generator/texts.h"
#include "simd/implementation.h"
#include "textio/console.h"
#include "textio/folder_syncs.h"
#include "textio/pass.h"
#include "textio/same_file.h"
#include "textio/shared_pass.h"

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

// Shows the copy name `dest`, with its line break in one write: a line shows
// whole or not at all. False when it could not be shown.
bool show_name(const textio::Bytes& dest, textio::Console& console) {
  textio::Bytes line(dest.view());
  line.push_back('\n');
  console.write(line);
  return !console.failed();
}

// Makes copy `n` of `name` as `dest` by a pass of its own. Returns false
// after showing why, when it could not.
bool make_copy(const textio::Bytes& name, const textio::Bytes& dest, char n, brdclone::TagFlags& flags,
               const simd::Implementation& implementation, textio::Console& console,
               textio::FolderSyncs& syncs) {
  textio::Pass pass(name, dest, console, kTexts, {.hidden_only = false, .syncs = &syncs});
  if (!pass.is_open()) return false;
  textio::SourceStream& s_ptr = pass.source();
  textio::DestStream& d_ptr = pass.dest();
  brdclone::copy_tagged(s_ptr, d_ptr, n, flags, implementation);
  return pass.end(true);
}

// Makes the copies `dests`, numbered `numbers`, from the first on, as many
// as one reading of `name` can make, and shows each name before the copy
// takes its place. Returns how many it took (made or failed; `all_made`
// false for one that failed), 0 when the first needs a pass of its own;
// `shown` false when a name could not be shown.
std::size_t make_copies(const textio::Bytes& name, std::span<const textio::Bytes> dests,
                        std::span<const unsigned char> numbers, brdclone::TagFlags& flags,
                        const simd::Implementation& implementation, textio::Console& console,
                        textio::FolderSyncs& syncs, bool& all_made, bool& shown) {
  textio::SharedPass pass(name, dests, numbers, console, kTexts, syncs);
  std::size_t right = pass.taken();
  if (pass.is_open()) {
    const bool alike = brdclone::copy_tagged_together(pass.source(), pass.dest(), pass.written_values(),
                                                      flags, implementation);
    pass.finish();
    // The copies after the first written are made again, from the state
    // that it ended in, where they would not start in the state it started in.
    if (!alike) right = pass.through_first_written();
  }
  for (std::size_t i = 0; i < right; ++i) {
    shown = show_name(dests[i], console);
    if (!shown) return i;
    if (!pass.end(i)) all_made = false;
  }
  return right;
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
  const signed char n = static_cast<signed char>(console.read_char());

  // The copies, from the highest number down.
  constexpr std::size_t kMostCopies = 127 - '0';
  textio::Bytes dests[kMostCopies];
  unsigned char numbers[kMostCopies];
  std::size_t count = 0;
  for (signed char c = n; c > '0'; --c, ++count) {
    brdclone::file_cpy(name, dests[count], c);
    numbers[count] = static_cast<unsigned char>(c);
  }

  // The board is read once for as many copies as can be written before
  // their names are shown: all of them, where it is a plain file and each
  // copy replaces or makes a file by a rename. A copy written in place is
  // made in its turn by a pass of its own. The folders are synced once, at
  // the end: a copy is whole or not there from its rename on, and every
  // copy is on disk when the run ends.
  const bool together = count > 1 && textio::kMostOutputsAtOnce > 1 && textio::is_plain_file(name);
  textio::FolderSyncs syncs;
  bool all_made = true;
  bool shown = true;
  for (std::size_t next = 0; next < count && shown;) {
    std::size_t made = 0;
    if (together && count - next > 1) {
      made = make_copies(name, std::span(dests).subspan(next, count - next),
                         std::span(numbers).subspan(next, count - next), flags, implementation, console,
                         syncs, all_made, shown);
    }
    if (made == 0 && shown) {
      shown = show_name(dests[next], console);
      if (shown && !make_copy(name, dests[next], static_cast<char>(numbers[next]), flags, implementation,
                              console, syncs))
        all_made = false;
      made = 1;
    }
    next += made;
  }
  if (!syncs.sync(console)) all_made = false;
  return all_made && shown ? 0 : 1;
}
