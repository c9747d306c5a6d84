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

// The error of the system call that has just failed: errno, or on Windows
// GetLastError().
SystemError last_system_error();

// The system's error code of a failure, or the program's own words where no
// system call failed (a name that Windows would take for a device, say).
struct Reason {
  SystemError code = 0;
  std::string_view text{};   // a text that outlives the reason
  std::string_view about{};  // what it is the reason for, where not the failure itself

  bool empty() const { return code == 0 && text.empty(); }
};

// What the run could not keep of the file it replaced, which it replaced all
// the same: its owner (and with it any set-user-ID and set-group-ID bits),
// its ACL and extended attributes, or its mode.
inline constexpr std::string_view kOwnerNotKept = "owner not kept";
inline constexpr std::string_view kAttributesNotKept = "ACL and extended attributes not kept";
inline constexpr std::string_view kModeNotKept = "mode not kept";
// On Windows, where the file system has no ReplaceFile() and a rename takes
// the earlier file's place: the access list is given, its streams and
// attributes are not.
inline constexpr std::string_view kStreamsNotKept = "streams and attributes not kept";

// What a replacement could not give the new file of the earlier one: one
// reason for each part, whose `about` names it.
class NotKept {
 public:
  void add(const Reason& part) {
    if (count_ < kParts) parts_[count_++] = part;
  }
  bool empty() const { return count_ == 0; }
  const Reason* begin() const { return parts_; }
  const Reason* end() const { return parts_ + count_; }

 private:
  static constexpr unsigned kParts = 3;
  Reason parts_[kParts];
  unsigned count_ = 0;
};

// The reason in words: `text`, or the system's description of `code`
// (strerror(); on Windows FormatMessage(), as UTF-8 without its final period),
// after "ABOUT: " where there is `about`.
Bytes words_of(const Reason& reason);

}  // namespace textio
