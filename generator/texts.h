// Every fixed text that brdclone writes to the console, as it writes it (the
// copy names come between them). The manual page shows each one character
// for character; scripts/lint checks that.
#pragma once

#include <string_view>

namespace brdclone {

inline constexpr std::string_view kNamePrompt = "enter file name:";
inline constexpr std::string_view kCountPrompt = "enter number of files";

// Each failure message starts on a line of its own, with no line break after
// it, so that the next copy name follows on the same line.
inline constexpr std::string_view kCannotOpenSource = "\ncould not open source file";
inline constexpr std::string_view kCannotReadSource = "\ncould not read source file";
inline constexpr std::string_view kSameFile = "\nsource and dest are the same file";
inline constexpr std::string_view kCannotOpenDest = "\ncould not open dest file";
inline constexpr std::string_view kCannotWriteDest = "\ncould not write dest file";

}  // namespace brdclone
