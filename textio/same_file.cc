#include "textio/same_file.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

#include "textio/file_name.h"

namespace textio {

bool same_file(const Bytes& a, const Bytes& b) {
  if (!is_file_name(a) || !is_file_name(b)) return false;
#ifdef _WIN32
  std::error_code error;
  return std::filesystem::equivalent(file_path(a), file_path(b), error);
#else
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
#endif
}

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
