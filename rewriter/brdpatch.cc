// brdpatch: asks for a board file and writes "generated.brd", a copy of it up
// to its end marker "^" in which every T record has its third and fourth
// fields replaced by 400 and its sixth by 100.
#include <string_view>

#include "rewriter/patch.h"
#include "rewriter/texts.h"
#include "simd/implementation.h"
#include "textio/console.h"
#include "textio/dest_stream.h"
#include "textio/pass.h"
#include "textio/source_stream.h"

namespace {

constexpr std::string_view kDestName = "generated.brd";

constexpr textio::PassTexts kTexts = {
    .cannot_open_source = brdpatch::kCannotOpenSource,
    .cannot_read_source = brdpatch::kCannotReadSource,
    .same_file = brdpatch::kSameFile,
    .cannot_open_dest = brdpatch::kCannotOpenDest,
    .unfinished = brdpatch::kNoEndMarker,
    .cannot_write_dest = brdpatch::kCannotWriteDest,
    .ended_early = brdpatch::kEndsBeforeMarker,
    .ended_at_ctrl_z = brdpatch::kCtrlZBeforeMarker,
};

}  // namespace

int main() {
  textio::Console console("brdpatch");
  console.write(brdpatch::kPrompt);
  // A dialogue that cannot be shown has said why on standard error; the run
  // makes nothing that it could not show.
  if (console.failed()) return 1;
  const textio::Bytes name = console.read_line();
  const textio::Bytes dest_name(kDestName);

  textio::Pass pass(name, dest_name, console, kTexts);
  if (!pass.is_open()) return 1;
  textio::SourceStream& fs = pass.source();
  textio::DestStream& fd = pass.dest();
  // A source that ends before its end marker is cut short (a truncated
  // board, say): its partial result replaces nothing.
  const bool marker_met = brdpatch::patch_board(fs, fd, simd::implementation());
  if (!pass.end(marker_met)) return 1;
  // "generated.brd" is final by now: a "done" that cannot be shown makes the
  // status 1 all the same.
  console.write(brdpatch::kDone);
  return console.failed() ? 1 : 0;
}
