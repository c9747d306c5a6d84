/*
 * Asks the file system, not the spelling of the names, whether two names lead to one file. Off
 * Windows the constructor looks at the first name once and is() compares device and inode; on
 * Windows is() looks at both names each time. A name that cannot be looked at gives false.
 */
#include "textio/same_file.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

#include "textio/file_name.h"

namespace textio {

bool same_file(const Bytes& a, const Bytes& b) { return FileLookedAt(a).is(b); }

#ifdef _WIN32

// Only a reference is kept, so `name` must outlive this object.
FileLookedAt::FileLookedAt(const Bytes& name) : name_(name) {}

bool FileLookedAt::is(const Bytes& other) const {
  if (!is_file_name(name_) || !is_file_name(other)) return false;
  std::error_code error;
  return std::filesystem::equivalent(file_path(name_), file_path(other), error);
}

#else

FileLookedAt::FileLookedAt(const Bytes& name) {
  struct stat st {};
  exists_ = is_file_name(name) && stat(name.c_str(), &st) == 0;
  device_ = st.st_dev;
  inode_ = st.st_ino;
}

bool FileLookedAt::is(const Bytes& other) const {
  struct stat st {};
  return exists_ && is_file_name(other) && stat(other.c_str(), &st) == 0 && st.st_dev == device_ &&
         st.st_ino == inode_;
}

#endif

bool is_plain_file(const Bytes& name) {
  if (!is_file_name(name)) return false;
#ifdef _WIN32
  std::error_code error;
  return std::filesystem::is_regular_file(file_path(name), error);
#else
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

}  // namespace textio
