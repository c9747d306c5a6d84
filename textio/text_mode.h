// The two bytes that the text mode of DOS-family systems treats specially.
#pragma once

namespace textio {

// Dropped wherever it stands when a file or a reply is read; written before
// every line feed.
inline constexpr unsigned char kCarriageReturn = 0x0D;
// The end of a file or of standard input: nothing after it is read.
inline constexpr unsigned char kCtrlZ = 0x1A;

}  // namespace textio
