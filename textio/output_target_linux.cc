// Finding the file that an output replaces: the links walked one folder at
// a time, the folder opened, and whether a rename may take the file's place
// (Linux: O_PATH and statx).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "textio/file_name.h"
#include "textio/output_target.h"

namespace textio {

namespace {

// The folder part of `path`, up to and with its last "/"; empty for a name
// in the current folder.
std::string_view folder_part(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : std::string_view(path.data(), slash + 1);
}

// The last part of `path`, after its folder part.
std::string_view last_part(std::string_view path) {
  path.remove_prefix(folder_part(path).size());
  return path;
}

// The folder that holds `path`, as a name to open.
Bytes folder_of(std::string_view path) {
  std::string_view folder = folder_part(path);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return Bytes(folder.empty() ? std::string_view(".") : folder);
}

// Opens the folder `path`, relative to the open folder `at`, for the calls on
// the files in it and for fsync(); a folder that may be searched but not read
// is opened for those calls alone.
int open_folder(int at, const Bytes& path) {
  const int folder = openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0 || errno != EACCES) return folder;
  return openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the folder of the file that `name` leads to through every symbolic
// link (a file that need not exist yet), and gives that file's last part in
// `base` and its path in `path`. Each link is read in the folder that holds
// it, as the kernel follows links, so a chain whose joined text is longer
// than any path still leads there. The caller has let the kernel walk the
// same links first, so a loop or a link it would not follow never gets here.
// -1, with errno, when a folder cannot be opened.
int open_target_folder(const Bytes& name, Bytes& base, Bytes& path) {
  path.assign(name);
  int folder = open_folder(AT_FDCWD, folder_of(name));
  base.assign(last_part(name));
  constexpr int kMostLinks = 40;  // as the kernel follows
  for (int hops = 0; folder >= 0 && hops < kMostLinks; ++hops) {
    char link[PATH_MAX];
    const ssize_t n = readlinkat(folder, base.c_str(), link, sizeof link);
    // Not a link (EINVAL), or one longer than any path the kernel takes.
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof link) break;
    const std::string_view text(link, static_cast<std::size_t>(n));
    const int next = open_folder(folder, folder_of(text));
    close(folder);
    folder = next;
    base.assign(last_part(text));
    // A relative link leads from the folder that holds it.
    Bytes joined(text[0] == '/' ? std::string_view() : folder_part(path));
    joined.append(text);
    path = std::move(joined);
  }
  return folder;
}

namespace {

// Whether the file `name` in the open folder `at`, which is `file`, is
// mounted over that folder, which is `folder`. Told by the mount that each is
// on, or by the file's mount-root attribute: an overlay whose layers lie on
// two file systems gives its folders its own device and its files their
// layer's, so the devices alone would take every such file for a mount
// point. Only a kernel that gives neither falls back on the devices. (A
// mount ID of 0 is none: qemu-user reports the field as given and leaves it
// 0.)
bool is_mount_point([[maybe_unused]] int at, [[maybe_unused]] const char* name, const struct stat& folder,
                    const struct stat& file) {
#ifdef STATX_MNT_ID
  struct statx of_file {};
  struct statx of_folder {};
  if (statx(at, name, 0, STATX_MNT_ID, &of_file) == 0 &&
      statx(at, "", AT_EMPTY_PATH, STATX_MNT_ID, &of_folder) == 0 && (of_file.stx_mask & STATX_MNT_ID) != 0 &&
      (of_folder.stx_mask & STATX_MNT_ID) != 0 && of_file.stx_mnt_id != 0 && of_folder.stx_mnt_id != 0) {
    return of_file.stx_mnt_id != of_folder.stx_mnt_id;
  }
#endif
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx extended {};
  if (statx(at, name, 0, 0, &extended) == 0 && (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
#endif
  return folder.st_dev != file.st_dev;
}

}  // namespace

// Whether rename() may put a new file in the place of the file `name` in the
// open folder `at`, which is `earlier`. It may not where that file is a
// mount point, nor in a sticky folder where the process owns neither the
// file nor the folder (root may rename any).
bool rename_may_replace(int at, const char* name, const struct stat& earlier) {
  struct stat folder {};
  if (fstat(at, &folder) != 0) return true;  // the rename will tell
  if (is_mount_point(at, name, folder, earlier)) return false;
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t self = geteuid();
  return self == 0 || earlier.st_uid == self || folder.st_uid == self;
}

Target find_target(const Bytes& name) {
  Target target;
  const auto refused = [&target](int error) {
    target.failure.code = error;
    target.plan = OutputPlan::kRefuse;
    return std::move(target);
  };
  if (name.empty()) return refused(ENOENT);
  if (!is_file_name(name)) {
    target.failure.text = kNulInName;
    return target;
  }
  // The kernel walks the name first, as open() would: a link loop, a chain
  // of more than 40 links, or a link that the protection of sticky folders
  // forbids (fs.protected_symlinks) ends the output here, before anything is
  // touched.
  struct stat& earlier = target.earlier;
  const bool exists = stat(name.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return refused(errno);
  // A folder, by its name or through links (one that ends in "/" names no
  // file in a folder), is no output.
  if (exists && S_ISDIR(earlier.st_mode)) return refused(EISDIR);
  target.folder = open_target_folder(name, target.base, target.path);
  if (target.folder < 0) return refused(errno);
  target.plan = OutputPlan::kCreate;
  if (!exists) return target;
  // Every check from here on is of the file in the open folder.
  const int folder = target.folder;
  const char* const base = target.base.c_str();
  struct stat resolved {};
  target.plan = OutputPlan::kDecideAgain;
  if (fstatat(folder, base, &resolved, 0) != 0 || !same_inode(resolved, earlier)) return target;
  // A device or a FIFO takes the bytes itself.
  target.plan = OutputPlan::kInPlace;
  if (!S_ISREG(earlier.st_mode)) return target;
  if (faccessat(folder, base, W_OK, AT_EACCESS) != 0) return refused(errno);
  if (!rename_may_replace(folder, base, earlier)) return target;
  target.plan = OutputPlan::kReplace;
  return target;
}

}  // namespace textio
