// The earlier file's extended attributes, its ACL among them, given to the
// file that replaces it (Linux).
#include "textio/attributes.h"
#include "textio/bytes.h"

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <string_view>

namespace textio {

namespace {

#ifdef __linux__
// The names of the extended attributes of the file `of`, as the system
// lists them: each one ended by a NUL. False, with errno, when they could
// not be listed; a file system without extended attributes lists none.
bool attribute_names(AttributesOf of, Bytes& list) {
  list.clear();
  for (;;) {
    const ssize_t size = of.fd >= 0 ? flistxattr(of.fd, nullptr, 0) : listxattr(of.path, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = of.fd >= 0 ? flistxattr(of.fd, list.data(), list.size())
                                   : listxattr(of.path, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: the list grew in between
  }
}

// The next name of such a list from `at` on, each NUL-terminated; false after
// the last.
bool next_name(const Bytes& list, std::size_t& at, const char*& name) {
  while (at < list.size() && list.data()[at] == '\0') ++at;
  if (at >= list.size()) return false;
  name = list.data() + at;
  at += std::string_view(name).size() + 1;
  return true;
}

bool lists_name(const Bytes& list, std::string_view wanted) {
  const char* name = nullptr;
  for (std::size_t at = 0; next_name(list, at, name);) {
    if (name == wanted) return true;
  }
  return false;
}
#endif

#ifdef __linux__
// The permissions of the owning group in the access ACL `acl`, as the kernel
// stores it (a version, then entries of a tag, permissions and an ID), or -1
// where it has none.
int owning_group_permissions(std::string_view acl) {
  constexpr std::size_t kHeader = 4;
  constexpr std::size_t kEntry = 8;
  constexpr unsigned kGroupObj = 0x04;  // ACL_GROUP_OBJ
  for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
    const auto byte = [&](std::size_t i) {
      return static_cast<unsigned>(static_cast<unsigned char>(acl[at + i]));
    };
    if ((byte(0) | byte(1) << 8) == kGroupObj) return static_cast<int>((byte(2) | byte(3) << 8) & 07);
  }
  return -1;
}
#endif

}  // namespace

// Gives the file `fd` the extended attributes of the file `from` (its ACL is
// one of them), those that the process may read and set. What `fd` has and
// `from` has not (a default ACL of the folder, say) it drops. Returns why an
// attribute could not be read or given, and in `mode` the permission bits
// that the file may then have: where the ACL is lost, the group bits of a
// mode with an ACL are its mask, and would give the owning group what its
// ACL entry did not, so they become that entry's; where the ACL could not
// even be read, that entry is not known, and they become none.
Reason copy_attributes([[maybe_unused]] AttributesOf from, [[maybe_unused]] int fd,
                       [[maybe_unused]] unsigned& mode) {
  Reason not_kept;
#ifdef __linux__
  constexpr std::string_view kAccessAcl = "system.posix_acl_access";
  const auto note = [&](int error) {
    if (not_kept.empty()) not_kept.code = error;
  };
  Bytes wanted;
  if (!attribute_names(from, wanted)) {
    note(errno);
    mode &= ~070U;
  }
  Bytes present;
  if (!attribute_names({.fd = fd}, present)) note(errno);
  const char* name = nullptr;
  for (std::size_t at = 0; next_name(present, at, name);) {
    if (!lists_name(wanted, name) && fremovexattr(fd, name) != 0) note(errno);
  }
  Bytes value;
  for (std::size_t at = 0; next_name(wanted, at, name);) {
    const auto get = [&](char* into, std::size_t size) {
      return from.fd >= 0 ? fgetxattr(from.fd, name, into, size) : getxattr(from.path, name, into, size);
    };
    ssize_t got = get(nullptr, 0);
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got) + 1);
      got = get(value.data(), value.size());
    }
    if (got < 0) {
      // Gone since it was listed, it is no attribute of the earlier file.
      if (errno == ENODATA) continue;
      note(errno);
      if (name == kAccessAcl) mode &= ~070U;
      continue;
    }
    const std::string_view attribute(value.data(), static_cast<std::size_t>(got));
    if (fsetxattr(fd, name, attribute.data(), attribute.size(), 0) == 0) continue;
    note(errno);
    if (name == kAccessAcl) {
      const int group = owning_group_permissions(attribute);
      if (group >= 0) mode = (mode & ~070U) | static_cast<unsigned>(group) << 3;
    }
  }
#endif
  return not_kept;
}

}  // namespace textio
