#include "textio/same_file.h"

#include <filesystem>
#include <system_error>

#include "textio/file_name.h"

namespace textio {

bool same_file(const std::string& a, const std::string& b) {
  if (a.find('\0') != std::string::npos || b.find('\0') != std::string::npos) return false;
  std::error_code error;
  return std::filesystem::equivalent(file_path(a), file_path(b), error);
}

}  // namespace textio
