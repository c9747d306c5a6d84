// The T-record rewriting of brdpatch.
#pragma once

#include <cstdint>

#include "textio/dest_stream.h"
#include "textio/source_stream.h"

namespace brdpatch {

// The board text ends at this character; nothing after it is read.
inline constexpr int kEndMarker = '^';

// Copies the board from `fs` to `fd` up to and including the end marker,
// rewriting every T record on the way. Returns true when the end marker was
// met, false when the source ended (or failed) before it.
bool patch_board(textio::SourceStream& fs, textio::DestStream& fd);

// Handles what follows a "T" that the scan has just copied. A "T" followed by
// "0" or "1" starts a record: the class, the lead character and runs 1 and 2
// are copied, runs 3 and 4 become "400 " each, run 5 is copied and run 6
// becomes "100 ". A run is everything up to and including the next space.
// When the end marker or the end of the source turns up, nothing more is
// written and `eof_flag` is set to 1.
void rewrite_t_record(textio::SourceStream& fs, textio::DestStream& fd, std::uint8_t& eof_flag);

}  // namespace brdpatch
