// Every text that brdpatch writes to the console, as it writes it. The manual
// page shows each one character for character; scripts/lint checks that.
#pragma once

#include <string_view>

namespace brdpatch {

inline constexpr std::string_view kPrompt = "enter file name: ";
inline constexpr std::string_view kDone = "done : ........";

// Each failure message starts on a line of its own, with no line break after it.
inline constexpr std::string_view kCannotOpenSource = "\ncould not open source file";
inline constexpr std::string_view kCannotReadSource = "\ncould not read source file";
inline constexpr std::string_view kSameFile = "\nsource and dest are the same file";
inline constexpr std::string_view kCannotOpenDest = "\ncould not open dest file";
inline constexpr std::string_view kNoEndMarker = "\nno end marker in source file";
inline constexpr std::string_view kCannotWriteDest = "\ncould not write dest file";

// Why the board had no end marker, on standard error.
inline constexpr std::string_view kEndsBeforeMarker = "the file ends before its end marker ^";
inline constexpr std::string_view kCtrlZBeforeMarker = "the text ends at a Ctrl-Z before its end marker ^";

}  // namespace brdpatch
