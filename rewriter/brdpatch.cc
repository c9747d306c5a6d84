// brdpatch: asks for a board file and writes "generated.brd", a copy of it up
// to its end marker "^" in which every T record has its third and fourth runs
// replaced by 400 and its sixth by 100.
#include <string_view>

#include "rewriter/patch.h"
#include "rewriter/texts.h"
#include "textio/console.h"
#include "textio/dest_stream.h"
#include "textio/pass.h"
#include "textio/same_file.h"
#include "textio/source_stream.h"

namespace {

constexpr std::string_view kDestName = "generated.brd";

}  // namespace

int main() {
  textio::Console console;
  console.write(brdpatch::kPrompt);
  const textio::Bytes name = console.read_line();
  const textio::Bytes dest_name(kDestName);

  textio::SourceStream fs(name);
  if (!fs.is_open()) {
    console.write(brdpatch::kCannotOpenSource);
    return 1;
  }
  if (fs.failed()) {
    console.write(brdpatch::kCannotReadSource);
    return 1;
  }
  // The output would take the place of the source.
  if (textio::same_file(name, dest_name)) {
    fs.close();
    console.write(brdpatch::kSameFile);
    return 1;
  }
  textio::DestStream fd(dest_name);
  if (!fd.is_open()) {
    fs.close();
    console.write(brdpatch::kCannotOpenDest);
    return 1;
  }

  // Without an end marker the whole source was read, and what it gave is
  // the result.
  const bool marker_met = brdpatch::patch_board(fs, fd);
  const bool ok =
      textio::end_pass(fs, fd, marker_met, console,
                       {brdpatch::kCannotReadSource, brdpatch::kNoEndMarker, brdpatch::kCannotWriteDest});
  if (ok) console.write(brdpatch::kDone);
  return ok && !console.failed() ? 0 : 1;
}
