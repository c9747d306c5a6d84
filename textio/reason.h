// Why a file could not be opened, read or written: the words that follow a
// failure message on standard error, as in "brdpatch: generated.brd:
// Permission denied".
#pragma once

#include <string_view>

#include "textio/bytes.h"

namespace textio {

#ifdef _WIN32
using SystemError = unsigned long;  // as GetLastError() gives it
#else
using SystemError = int;  // as errno holds it
#endif

// The error of the C library's stdio call (fopen(), fread(), ...) that has
// just failed: errno, or on Windows the system's code, which it keeps in
// _doserrno.
SystemError last_stdio_error();

// The system's error code of a failure, or the program's own words where no
// system call failed (a name that Windows would take for a device, say).
struct Reason {
  SystemError code = 0;
  std::string_view text{};   // a text that outlives the reason
  std::string_view about{};  // what it is the reason for, where not the failure itself

  bool empty() const { return code == 0 && text.empty(); }
};

// What the run could not keep of the file it replaced, which it replaced all
// the same.
inline constexpr std::string_view kPermissionsNotKept = "permissions not kept";
// On Windows, where the file system has no ReplaceFile() and a rename takes
// the earlier file's place: the access list is given, its streams and
// attributes are not.
inline constexpr std::string_view kStreamsNotKept = "streams and attributes not kept";

// The reason in words: `text`, or the system's description of `code`
// (strerror(); on Windows FormatMessage(), as UTF-8 without its final period),
// after "ABOUT: " where there is `about`.
Bytes words_of(const Reason& reason);

}  // namespace textio
