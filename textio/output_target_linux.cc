// Finding the file that an output replaces: the links walked one folder at
// a time, the folder opened, and whether a rename may take the file's place
// (Linux: O_PATH and statx).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// Opens the folder `path`, relative to the folder `at`, for the calls on
// the files in it and for fsync(); a folder that may be searched but not read
// is opened for those calls alone. The current folder is not opened: the
// calls name it as it is.
int open_folder(int at, const Bytes& path) {
  if (at == kCurrentFolder && path.view() == ".") return kCurrentFolder;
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
// -1, with errno, when a folder cannot be opened; kCurrentFolder for the
// current folder.
int open_target_folder(const Bytes& name, Bytes& base, Bytes& path) {
  path.assign(name);
  int folder = open_folder(kCurrentFolder, folder_of(name));
  base.assign(last_part(name));
  constexpr int kMostLinks = 40;  // as the kernel follows
  for (int hops = 0; is_folder(folder) && hops < kMostLinks; ++hops) {
    char link[PATH_MAX];
    const ssize_t n = readlinkat(folder, base.c_str(), link, sizeof link);
    // Not a link (EINVAL), or one longer than any path the kernel takes.
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof link) break;
    const std::string_view text(link, static_cast<std::size_t>(n));
    const int next = open_folder(folder, folder_of(text));
    close_folder(folder);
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

// A look at a file: what stat() gives, and the mount it is on where the
// kernel tells (statx()), from one call.
struct Look {
  struct stat st {};                // from statx(), only the device, inode, mode, owner and group
  unsigned long long mount_id = 0;  // 0: not told
  bool tells_mount_root = false;    // whether `mount_root` is told
  bool mount_root = false;
};

// Looks at the file `name` in the open folder `at`, as fstatat() with
// `flags` would; false, with errno, where it cannot.
bool look_at(int at, const char* name, int flags, Look& look) {
#ifdef STATX_MNT_ID
  struct statx x {};
  if (statx(at, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &x) == 0) {
    look.st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    look.st.st_ino = x.stx_ino;
    look.st.st_mode = x.stx_mode;
    look.st.st_uid = x.stx_uid;
    look.st.st_gid = x.stx_gid;
    // qemu-user reports the field as given and leaves it 0.
    if ((x.stx_mask & STATX_MNT_ID) != 0) look.mount_id = x.stx_mnt_id;
#ifdef STATX_ATTR_MOUNT_ROOT
    look.tells_mount_root = (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
    look.mount_root = (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#endif
    return true;
  }
  // A kernel or a sandbox without statx(); a file that cannot be looked at
  // fails here again, with its own error.
#endif
  return fstatat(at, name, &look.st, flags) == 0;
}

// Whether the file `file` is mounted over its folder `folder`. Told by the
// mount that each is on, or by the file's mount-root attribute: an overlay
// whose layers lie on two file systems gives its folders its own device and
// its files their layer's, so the devices alone would take every such file
// for a mount point. Only a kernel that tells neither falls back on the
// devices.
bool is_mount_point(const Look& folder, const Look& file) {
  if (file.mount_id != 0 && folder.mount_id != 0) return file.mount_id != folder.mount_id;
  if (file.tells_mount_root) return file.mount_root;
  return folder.st.st_dev != file.st.st_dev;
}

// Whether rename() may put a new file in the place of the file `file` in the
// open folder `at`. It may not where that file is a mount point, nor in a
// sticky folder where the process owns neither the file nor the folder (root
// may rename any).
bool rename_may_replace(int at, const Look& file) {
  Look folder;
  if (!look_at(at, "", AT_EMPTY_PATH, folder)) return true;  // the rename will tell
  if (is_mount_point(folder, file)) return false;
  if ((folder.st.st_mode & S_ISVTX) == 0) return true;
  const uid_t self = geteuid();
  return self == 0 || file.st.st_uid == self || folder.st.st_uid == self;
}

// The plan for the file `target.earlier` in the open folder, which
// `resolved` looked at there: a device or a FIFO takes the bytes itself, and
// a plain file is replaced where the process may write it and a rename may
// take its place.
Target plan_for(Target target, const Look& resolved) {
  const int folder = target.folder;
  const char* const base = target.base.c_str();
  target.plan = OutputPlan::kInPlace;
  if (!S_ISREG(target.earlier.st_mode)) return target;
  if (faccessat(folder, base, W_OK, AT_EACCESS) != 0) {
    target.failure.code = errno;
    target.plan = OutputPlan::kRefuse;
    return target;
  }
  if (!rename_may_replace(folder, resolved)) return target;
  target.plan = OutputPlan::kReplace;
  return target;
}

}  // namespace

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
  struct stat& earlier = target.earlier;
  if (folder_part(name.view()).empty()) {
    // A name in the current folder that is no link has nothing for the
    // kernel to walk and no folder to open: one look, in the current folder,
    // tells all that the walk and the folder's own look would.
    Look look;
    const bool exists = look_at(kCurrentFolder, name.c_str(), AT_SYMLINK_NOFOLLOW, look);
    if (!exists && errno != ENOENT) return refused(errno);
    if (!exists || !S_ISLNK(look.st.st_mode)) {
      if (exists && S_ISDIR(look.st.st_mode)) return refused(EISDIR);
      target.folder = kCurrentFolder;
      target.base.assign(name);
      target.path.assign(name);
      target.plan = OutputPlan::kCreate;
      if (!exists) return target;
      earlier = look.st;
      return plan_for(std::move(target), look);
    }
  }
  // The kernel walks the name first, as open() would: a link loop, a chain
  // of more than 40 links, or a link that the protection of sticky folders
  // forbids (fs.protected_symlinks) ends the output here, before anything is
  // touched.
  const bool exists = stat(name.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return refused(errno);
  // A folder, by its name or through links (one that ends in "/" names no
  // file in a folder), is no output.
  if (exists && S_ISDIR(earlier.st_mode)) return refused(EISDIR);
  target.folder = open_target_folder(name, target.base, target.path);
  if (!is_folder(target.folder)) return refused(errno);
  target.plan = OutputPlan::kCreate;
  if (!exists) return target;
  // Every check from here on is of the file in the open folder.
  Look resolved;
  target.plan = OutputPlan::kDecideAgain;
  if (!look_at(target.folder, target.base.c_str(), 0, resolved) || !same_inode(resolved.st, earlier))
    return target;
  return plan_for(std::move(target), resolved);
}

}  // namespace textio
