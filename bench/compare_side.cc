// One side of bench/compare: each filter over a board in memory, in a
// namespace of the side's own (BRD_COMPARE_SIDE). bench/compare builds the
// programs' libraries twice, each time with their namespaces renamed, and
// this file against each, so that two revisions of the filters link into
// one program (compare.cc) and are timed in the same process.
#include <string>
#include <string_view>

#include "generator/copy_tagged.h"
#include "rewriter/patch.h"
#include "simd/implementation.h"
#include "textio/block.h"
#include "textio/bytes.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

#ifndef BRD_COMPARE_SIDE
#define BRD_COMPARE_SIDE compare_side
#endif

namespace BRD_COMPARE_SIDE {

namespace {

// The output of `filter` over `board`, read in blocks as from a file; the
// buffer is kept from run to run, as a program's would be.
template <typename Filter>
std::string_view run(const std::string& board, Filter filter) {
  static textio::Bytes sink;
  sink.clear();
  textio::SourceStream source(board, textio::kBlockSize);
  textio::DestStream dest(&sink);
  filter(source, dest);
  dest.close();
  return {sink.data(), sink.size()};
}

}  // namespace

// brdpatch's filter, and brdclone's for copy 1; each view holds until the
// next call of either.
std::string_view patched(const std::string& board) {
  return run(board, [](textio::SourceStream& fs, textio::DestStream& fd) {
    brdpatch::patch_board(fs, fd, simd::implementation());
  });
}

std::string_view cloned(const std::string& board) {
  return run(board, [](textio::SourceStream& fs, textio::DestStream& fd) {
    brdclone::TagFlags flags;
    brdclone::copy_tagged(fs, fd, '1', flags, simd::implementation());
  });
}

}  // namespace BRD_COMPARE_SIDE
