// OutputFile on POSIX systems: a new hidden file beside the target, fsync()
// and rename() to replace it, fsync() of the folder to keep the new name, and
// signal handlers that remove the hidden file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>

#include "textio/file_name.h"
#include "textio/output_file.h"

namespace textio {

namespace {

// Whether the default action of `signal` ends the process, and a handler may
// remove the hidden file first. POSIX gives every signal that action but for
// a few: those it ignores, stops or continues on, and SIGKILL, which no
// handler sees. SIGPIPE is left out too (the console ignores it), and so are
// the signals of a fault in the program itself, which no longer runs as
// written by then.
bool ends_the_run(int signal) {
  switch (signal) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGKILL:
    case SIGPIPE:
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL:
    case SIGABRT:
      return false;
    default:
      return true;
  }
}

// The highest signal number, the real-time signals included.
int last_signal() {
#ifdef SIGRTMAX
  return SIGRTMAX;
#else
  return NSIG - 1;
#endif
}

// Every signal that ends_the_run(); made by install_handlers().
sigset_t ending_signals;

// The hidden file that a signal must remove, or null, and the folder it is
// in; a program has one output open at a time. Only the handler reads them;
// they are set and cleared with the signals blocked, together with the
// making, renaming or removing of the file.
std::atomic<const char*> pending_temp{nullptr};
std::atomic<int> pending_folder{-1};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Async-signal-safe: unlinkat(), signal() and raise() alone.
extern "C" void remove_pending_temp(int signal) {
  remove_pending_output();
  // The default action, once this handler returns: the end by this signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void remove_pending_output() {
  if (const char* name = pending_temp.load(); name != nullptr) unlinkat(pending_folder.load(), name, 0);
  pending_temp.store(nullptr);
}

namespace {

// Installs the handler for every ending signal that is not ignored (a run
// under nohup keeps ignoring SIGHUP). Done once, before the first hidden file.
void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  sigemptyset(&ending_signals);
  for (int signal = 1; signal <= last_signal(); ++signal) {
    if (ends_the_run(signal)) sigaddset(&ending_signals, signal);
  }
  struct sigaction action {};
  action.sa_handler = remove_pending_temp;
  action.sa_mask = ending_signals;
  action.sa_flags = SA_RESTART;
  for (int signal = 1; signal <= last_signal(); ++signal) {
    // The C library keeps a few real-time signals for itself: sigaction()
    // refuses those.
    struct sigaction old {};
    if (sigismember(&ending_signals, signal) == 1 && sigaction(signal, nullptr, &old) == 0 &&
        old.sa_handler != SIG_IGN)
      sigaction(signal, &action, nullptr);
  }
}

// Holds the ending signals back for its lifetime, so that a hidden file is
// never there without the handler knowing it.
class SignalsHeld {
 public:
  SignalsHeld() { sigprocmask(SIG_BLOCK, &ending_signals, &old_); }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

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

bool same_inode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the folder `path`, relative to the open folder `at`, for the calls on
// the files in it and for fsync(); a folder that may be searched but not read
// is opened for those calls alone.
int open_folder(int at, const Bytes& path) {
  const int folder = openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0 || errno != EACCES) return folder;
  return openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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

// Whether rename() may put a new file in the place of the file `name` in the
// open folder `at`, which is `earlier`. It may not where that file is a
// mount point, nor in a sticky folder where the process owns neither the
// file nor the folder (root may rename any).
bool rename_may_replace(int at, const char* name, const struct stat& earlier) {
  struct stat folder {};
  if (fstat(at, &folder) != 0) return true;  // the rename will tell
  if (is_mount_point(at, name, folder, earlier)) return false;
  const uid_t self = geteuid();
  return (folder.st_mode & S_ISVTX) == 0 || self == 0 || earlier.st_uid == self || folder.st_uid == self;
}

// `name` cut to at most `size` bytes, not inside a UTF-8 character.
std::string_view cut_name(std::string_view name, std::size_t size) {
  if (name.size() <= size) return name;
  while (size > 0 && (static_cast<unsigned char>(name[size]) & 0xC0) == 0x80) --size;
  return {name.data(), size};
}

// Appends to `name` six characters that differ from run to run and from try
// to try.
void append_random_suffix(Bytes& name, unsigned attempt) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                       (static_cast<std::uint64_t>(getpid()) << 42) ^ (std::uint64_t{attempt} << 20);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int i = 0; i < 6; ++i) {
    // splitmix64
    seed += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    name.push_back(kDigits[(z ^ (z >> 31)) % (sizeof kDigits - 1)]);
  }
}

#ifdef __linux__
// The names of the extended attributes of a file, of `path` or of the open
// file `fd` when `path` is null, as the system lists them: each one ended by
// a NUL. False, with errno, when they could not be listed; a file system
// without extended attributes lists none.
bool attribute_names(const char* path, int fd, Bytes& list) {
  list.clear();
  for (;;) {
    const ssize_t size = path != nullptr ? listxattr(path, nullptr, 0) : flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = path != nullptr ? listxattr(path, list.data(), list.size())
                                        : flistxattr(fd, list.data(), list.size());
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

// Gives the file `fd` the extended attributes of the file `from` (its ACL is
// one of them), those that the process may read and set. What `fd` has and
// `from` has not (a default ACL of the folder, say) it drops. Returns why an
// attribute could not be read or given, and in `mode` the permission bits
// that the file may then have: where the ACL is lost, the group bits of a
// mode with an ACL are its mask, and would give the owning group what its
// ACL entry did not, so they become that entry's; where the ACL could not
// even be read, that entry is not known, and they become none.
Reason copy_attributes([[maybe_unused]] const char* from, [[maybe_unused]] int fd,
                       [[maybe_unused]] unsigned& mode) {
  Reason not_kept;
#ifdef __linux__
  constexpr std::string_view kAccessAcl = "system.posix_acl_access";
  const auto note = [&](int error) {
    if (not_kept.empty()) not_kept.code = error;
  };
  Bytes wanted;
  if (!attribute_names(from, -1, wanted)) {
    note(errno);
    mode &= ~070U;
  }
  Bytes present;
  if (!attribute_names(nullptr, fd, present)) note(errno);
  const char* name = nullptr;
  for (std::size_t at = 0; next_name(present, at, name);) {
    if (!lists_name(wanted, name) && fremovexattr(fd, name) != 0) note(errno);
  }
  Bytes value;
  for (std::size_t at = 0; next_name(wanted, at, name);) {
    ssize_t got = getxattr(from, name, nullptr, 0);
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got) + 1);
      got = getxattr(from, name, value.data(), value.size());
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

// A folder that may not be written: the one case in which an existing file
// is written in place instead.
bool folder_refused(int error) { return error == EACCES || error == EPERM; }

}  // namespace

SuffixCall append_suffix_call = append_random_suffix;

namespace {

// How often a run looks at its output before it gives up on a file that
// changes under every look: with the pauses between, about a second.
constexpr unsigned kMostLooks = 1000;

}  // namespace

OutputFile::OutputFile(const Bytes& name) {
  struct stat earlier {};
  Plan plan = decide(name, earlier);
  // Another run's rename between two checks: its file is there now, and the
  // next look sees it, unless yet another run's rename comes between again,
  // as it does in a folder where many runs replace one output. Each look
  // after the first waits a little longer, up to a millisecond; only a file
  // that keeps changing for about a second fails.
  for (unsigned look = 1; plan == Plan::kDecideAgain && look < kMostLooks; ++look) {
    const timespec pause{0, static_cast<long>(std::min(look * look, 1000U) * 1000)};
    nanosleep(&pause, nullptr);
    plan = decide(name, earlier);
  }
  if (plan == Plan::kDecideAgain) {
    failure_.text = "the file changed while it was being opened";
    return;
  }
  if (plan == Plan::kRefuse) return;
  if (plan == Plan::kInPlace) {
    open_in_place(name);
    return;
  }

  install_handlers();
  SignalsHeld held;
  // A file that replaces another is the process's own until it has taken on
  // the earlier one's owner, attributes and mode; a new one is made as a
  // plain create would make it, under the umask or the folder's default ACL.
  const bool replaces = plan == Plan::kReplace;
  const int error = open_hidden(replaces ? 0600 : 0666);
  if (fd_ < 0) {
    // Only a folder that may not be written is written into in place. Any
    // other failure (a full disk, no inode left, too many open files) would
    // fail there as well, after cutting the earlier file.
    if (folder_refused(error)) {
      open_in_place(name);
    } else {
      failure_.code = error;
    }
    return;
  }
  pending_folder.store(folder_);
  pending_temp.store(temp_.c_str());
  if (replaces) {
    replaces_ = true;
    earlier_uid_ = earlier.st_uid;
    earlier_gid_ = earlier.st_gid;
    earlier_mode_ = earlier.st_mode & 07777;
  }
}

OutputFile::Plan OutputFile::decide(const Bytes& name, struct stat& earlier) {
  if (name.empty()) {
    failure_.code = ENOENT;
    return Plan::kRefuse;
  }
  if (!is_file_name(name)) {
    failure_.text = kNulInName;
    return Plan::kRefuse;
  }
  // The kernel walks the name first, as open() would: a link loop, a chain
  // of more than 40 links, or a link that the protection of sticky folders
  // forbids (fs.protected_symlinks) ends the output here, before anything is
  // touched.
  const bool exists = stat(name.c_str(), &earlier) == 0;
  if (!exists && errno != ENOENT) return refuse();
  // A folder, by its name or through links (one that ends in "/" names no
  // file in a folder), is no output.
  if (exists && S_ISDIR(earlier.st_mode)) {
    errno = EISDIR;
    return refuse();
  }
  if (folder_ >= 0) close(folder_);
  folder_ = open_target_folder(name, base_, target_);
  if (folder_ < 0) return refuse();
  if (!exists) return Plan::kCreate;
  // Every check from here on is of the file in the open folder.
  struct stat resolved {};
  if (fstatat(folder_, base_.c_str(), &resolved, 0) != 0 || !same_inode(resolved, earlier))
    return Plan::kDecideAgain;
  // A device or a FIFO takes the bytes itself.
  if (!S_ISREG(earlier.st_mode)) return Plan::kInPlace;
  if (faccessat(folder_, base_.c_str(), W_OK, AT_EACCESS) != 0) return refuse();
  if (!rename_may_replace(folder_, base_.c_str(), earlier)) return Plan::kInPlace;
  return Plan::kReplace;
}

OutputFile::Plan OutputFile::refuse() {
  fail();
  return Plan::kRefuse;
}

void OutputFile::take_on_earlier() {
  // As close to the earlier file as the process may make it. chown() drops
  // the set-user-ID and set-group-ID bits, so the mode comes last.
  unsigned mode = earlier_mode_;
  if (fchown(fd_, earlier_uid_, earlier_gid_) != 0) {
    not_kept_.add({.code = errno, .about = kOwnerNotKept});
    // The group alone, then.
    if (fchown(fd_, static_cast<uid_t>(-1), earlier_gid_) != 0) {
      // Neither: the file stays the process's own, as a new one would be.
    }
    // A set-user-ID file of the earlier owner's would become one of the
    // user who ran the program, as cp drops them too.
    mode &= ~static_cast<unsigned>(S_ISUID | S_ISGID);
  }
  // The earlier file by a path that a call takes: where the links' joined
  // text is too long, through the open folder.
  Bytes path(target_.view());
  if (path.size() >= PATH_MAX) {
    path.assign("/proc/self/fd/");
    append_decimal(path, static_cast<unsigned long>(folder_));
    path.push_back('/');
    path.append(base_);
  }
  Reason attributes = copy_attributes(path.c_str(), fd_, mode);
  if (!attributes.empty()) {
    attributes.about = kAttributesNotKept;
    not_kept_.add(attributes);
  }
  if (fchmod(fd_, mode) != 0) not_kept_.add({.code = errno, .about = kModeNotKept});
}

int OutputFile::open_hidden(unsigned mode) {
  // ".NAME.XXXXXX", with NAME cut short where the folder's limit on the
  // length of a name would refuse it.
  long limit = fpathconf(folder_, _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  constexpr std::string_view kLead = ".";
  constexpr std::size_t kTail = 7;  // "." and the six random characters
  const std::size_t room = static_cast<std::size_t>(limit) - kLead.size() - kTail;
  const std::string_view base = cut_name(base_.view(), room);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    temp_.assign(kLead);
    temp_.append(base);
    temp_.push_back('.');
    append_suffix_call(temp_, attempt);
    fd_ = openat(folder_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                 static_cast<mode_t>(mode));
    if (fd_ >= 0) return 0;
    const int error = errno;
    temp_.clear();
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

void OutputFile::open_in_place(const Bytes& name) {
  in_place_ = true;
  fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) fail();
}

bool OutputFile::fail() {
  // The first failure tells why; what fails after it follows from it.
  if (failure_.empty()) failure_.code = errno;
  return false;
}

OutputFile::~OutputFile() {
  discard();
  if (folder_ >= 0) close(folder_);
}

bool OutputFile::is_open() const { return fd_ >= 0; }

bool OutputFile::write(const unsigned char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd_, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail();
    if (written == 0) {
      failure_.text = "the system wrote nothing";
      return false;
    }
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputFile::commit() {
  if (fd_ < 0) return false;
  if (in_place_) {
    // A plain file written in place reaches the disk before "done" too; a
    // device or a FIFO has no disk to reach.
    struct stat written {};
    bool done = fstat(fd_, &written) == 0 || fail();
    done = done && (!S_ISREG(written.st_mode) || fsync(fd_) == 0 || fail());
    done = (close(fd_) == 0 || fail()) && done;
    fd_ = -1;
    return done;
  }
  if (replaces_) take_on_earlier();
  bool done = fsync(fd_) == 0 || fail();
  done = (close(fd_) == 0 || fail()) && done;
  fd_ = -1;
  {
    SignalsHeld held;
    done = done && (renameat(folder_, temp_.c_str(), folder_, base_.c_str()) == 0 || fail());
    if (!done) remove_hidden();
    pending_temp.store(nullptr);
    temp_.clear();
  }
  // The new name reaches the disk, as the bytes did. The file has taken its
  // place by then: a failure here is told (unsynced_), and the file stays. A
  // folder opened for the calls on its files alone (O_PATH) cannot be
  // synced at all.
  if (done && fsync(folder_) != 0 && errno != EBADF) unsynced_ = {.code = errno, .about = kFolderNotSynced};
  return done;
}

void OutputFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temp_.empty()) return;
  SignalsHeld held;
  remove_hidden();
  pending_temp.store(nullptr);
  temp_.clear();
}

void OutputFile::remove_hidden() {
  // A folder that takes new files only (append-only), say: it stays, and the
  // reason says so.
  if (unlinkat(folder_, temp_.c_str(), 0) != 0 && left_behind_.empty())
    left_behind_ = {.code = errno, .about = kHiddenFileLeft};
}

}  // namespace textio
