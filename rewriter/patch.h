// The T-record rewriting of brdpatch.
#pragma once

#include <cstdint>

#include "simd/implementation.h"
#include "simd/record_kernel.h"
#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace brdpatch {

using simd::kEndMarker;

// Copies the board from `fs` to `fd` up to and including the end marker,
// rewriting every T record on the way. Returns true when the end marker was
// met, false when the source ended (or failed) before it.
//
// Most of the board goes straight from the blocks of the file, by the
// kernels of `implementation`, the text between two edits in one step;
// what that fast path is not sure of goes through the rules,
// patch_board_plain() and rewrite_t_record(), a character at a time.
bool patch_board(textio::SourceStream& fs, textio::DestStream& fd,
                 const simd::Implementation& implementation);

// The same, by the rules alone: a scan that copies up to the next "T" or end
// marker, and rewrite_t_record() after each "T".
bool patch_board_plain(textio::SourceStream& fs, textio::DestStream& fd);

// Handles what follows a "T" that the scan has just copied. A "T" followed by
// "0" or "1" starts a record: the class, the lead character and fields 1 and
// 2 are copied, fields 3 and 4 become "400 " each, field 5 is copied and
// field 6 becomes "100 ". A field is everything up to and including the next
// space.
// When the end marker or the end of the source turns up, nothing more is
// written and `eof_flag` is set to 1.
void rewrite_t_record(textio::SourceStream& fs, textio::DestStream& fd, std::uint8_t& eof_flag);

}  // namespace brdpatch
