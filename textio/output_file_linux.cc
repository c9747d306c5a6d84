// OutputFile on Linux: a new hidden file beside the target, fsync() and
// rename() to replace it, and fsync() of the folder to keep the new name
// (here or, for a run of several outputs, in folder_syncs.cc). Linux for
// /proc/self/fd, through which a path too long for any call is reached.
// What every platform does alike is in output_file.cc, finding the target in
// output_target_linux.cc, the earlier file's attributes in
// attributes_linux.cc, and the pending hidden files with the signal handlers
// that remove them in pending_hidden_file_posix.cc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>

#include "textio/attributes.h"
#include "textio/file_name.h"
#include "textio/folder_syncs.h"
#include "textio/hidden_name.h"
#include "textio/output_file.h"
#include "textio/output_file_hooks.h"
#include "textio/output_target.h"
#include "textio/pending_hidden_file.h"

namespace textio {

FindTargetCall find_target_call = find_target;

namespace {

// How often a run looks at its output before it gives up on a file that
// changes under every look: with the pauses between, about a second.
constexpr unsigned kMostLooks = 1000;

}  // namespace

OutputPlan OutputFile::keep_target(const Bytes& name) {
  Target target = find_target_call(name);
  // Another run's rename between two checks: its file is there now, and the
  // next look sees it, unless yet another run's rename comes between again,
  // as it does in a folder where many runs replace one output. Each look
  // after the first waits a little longer, up to a millisecond; only a file
  // that keeps changing for about a second fails.
  for (unsigned look = 1; target.plan == OutputPlan::kDecideAgain && look < kMostLooks; ++look) {
    close_folder(target.folder);
    const timespec pause{0, static_cast<long>(std::min(look * look, 1000U) * 1000)};
    nanosleep(&pause, nullptr);
    target = find_target_call(name);
  }
  folder_ = target.folder;
  base_ = std::move(target.base);
  target_ = std::move(target.path);
  if (target.plan == OutputPlan::kDecideAgain) {
    failure_.text = kChangedWhileOpened;
    return OutputPlan::kRefuse;
  }
  if (target.plan == OutputPlan::kRefuse) failure_ = target.failure;
  if (target.plan == OutputPlan::kReplace) {
    replaces_ = true;
    earlier_uid_ = target.earlier.st_uid;
    earlier_gid_ = target.earlier.st_gid;
    earlier_mode_ = target.earlier.st_mode & 07777;
    earlier_device_ = target.earlier.st_dev;
    earlier_inode_ = target.earlier.st_ino;
  }
  return target.plan;
}

bool OutputFile::folder_refused(SystemError error) { return error == EACCES || error == EPERM; }

void OutputFile::take_on_earlier() {
  // As close to the earlier file as the process may make it. chown() drops
  // the set-user-ID and set-group-ID bits, so the mode comes last.
  unsigned mode = earlier_mode_;
  // Where the new file has the owner and group already, as it has when the
  // earlier file was the user's own, a look costs less than a chown().
  struct stat made {};
  const bool owned = fstat(fd_, &made) == 0 && made.st_uid == earlier_uid_ && made.st_gid == earlier_gid_;
  if (!owned && fchown(fd_, earlier_uid_, earlier_gid_) != 0) {
    not_kept_.add({.code = errno, .about = kOwnerNotKept});
    // The group alone, then.
    if (fchown(fd_, static_cast<uid_t>(-1), earlier_gid_) != 0) {
      // Neither: the file stays the process's own, as a new one would be.
    }
    // A set-user-ID file of the earlier owner's would become one of the
    // user who ran the program, as cp drops them too.
    mode &= ~static_cast<unsigned>(S_ISUID | S_ISGID);
  }
  // The earlier file's attributes by a descriptor of it, as cp takes them
  // from the file it reads: nothing to find again by a name, however long
  // the links' joined text. Where it may not be read (a file the process may
  // only write), by a path that a call takes: where that text is too long,
  // through the open folder.
  const int earlier =
      openat(folder_, base_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened {};
  const bool by_descriptor = earlier >= 0 && fstat(earlier, &opened) == 0 &&
                             opened.st_dev == earlier_device_ && opened.st_ino == earlier_inode_;
  Bytes path(target_.view());
  if (path.size() >= PATH_MAX && folder_ >= 0) {
    path.assign("/proc/self/fd/");
    append_decimal(path, static_cast<unsigned long>(folder_));
    path.push_back('/');
    path.append(base_);
  }
  Reason attributes = by_descriptor ? copy_attributes({.fd = earlier}, fd_, mode)
                                    : copy_attributes({.path = path.c_str()}, fd_, mode);
  if (earlier >= 0) close(earlier);
  if (!attributes.empty()) {
    attributes.about = kAttributesNotKept;
    not_kept_.add(attributes);
  }
  if (fchmod(fd_, mode) != 0) not_kept_.add({.code = errno, .about = kModeNotKept});
}

SystemError OutputFile::open_hidden() {
  // A file that replaces another is the process's own until it has taken on
  // the earlier one's owner, attributes and mode; a new one is made as a
  // plain create would make it, under the umask or the folder's default ACL.
  const mode_t mode = replaces_ ? 0600 : 0666;
  // NAME is cut short only where the folder's limit on the length of a name
  // refuses it whole, and the limit is asked for then.
  std::size_t room = base_.size();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    hidden_ = hidden_name(base_.view(), room, attempt);
    fd_ = openat(folder_, hidden_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                 mode);
    if (fd_ >= 0) break;
    const int error = errno;
    hidden_.clear();
    if (error == ENAMETOOLONG && room == base_.size()) {
      long limit = folder_ == kCurrentFolder ? pathconf(".", _PC_NAME_MAX) : fpathconf(folder_, _PC_NAME_MAX);
      if (limit <= 0) limit = NAME_MAX;
      const auto most = static_cast<std::size_t>(limit);
      room = most > kHiddenNameAdded ? most - kHiddenNameAdded : 0;
      if (room < base_.size()) continue;
    }
    if (error != EEXIST) return error;
  }
  if (fd_ < 0) return EEXIST;
  if (add_pending_hidden_file(folder_, hidden_.c_str())) return 0;
  // As many outputs as the handler can remove are open already.
  remove_hidden();
  close_file();
  hidden_.clear();
  return EMFILE;
}

bool OutputFile::open_itself(const Bytes& name) {
  fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

OutputFile::~OutputFile() {
  discard();
  close_folder(folder_);
}

bool OutputFile::is_open() const { return fd_ >= 0; }

long long OutputFile::write_some(const unsigned char* data, std::size_t n) {
  ssize_t written = 0;
  do {
    written = ::write(fd_, data, n);
  } while (written < 0 && errno == EINTR);
  return written;
}

void OutputFile::close_file() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool OutputFile::commit() {
  if (fd_ < 0) return false;
  if (in_place_) {
    // A plain file written in place reaches the disk before "done" too; a
    // device or a FIFO has no disk to reach.
    struct stat written {};
    bool done = fstat(fd_, &written) == 0 || record_failure();
    done = done && (!S_ISREG(written.st_mode) || fsync(fd_) == 0 || record_failure());
    done = (close(fd_) == 0 || record_failure()) && done;
    fd_ = -1;
    return done;
  }
  if (replaces_) take_on_earlier();
  bool done = fsync(fd_) == 0 || record_failure();
  done = (close(fd_) == 0 || record_failure()) && done;
  fd_ = -1;
  {
    const HandlerHeld held;
    done = done && (renameat(folder_, hidden_.c_str(), folder_, base_.c_str()) == 0 || record_failure());
    if (!done) remove_hidden();
    drop_pending_hidden_file(hidden_.c_str());
    hidden_.clear();
  }
  // The new name reaches the disk, as the bytes did. The file has taken its
  // place by then: a failure here is told (unsynced_), and the file stays.
  if (done && options_.syncs != nullptr) {
    unsynced_ = options_.syncs->add(folder_, *name_);
    folder_ = -1;
  } else if (done) {
    unsynced_ = sync_folder(folder_);
  }
  return done;
}

void OutputFile::remove_hidden() {
  // A folder that takes new files only (append-only), say: it stays, and the
  // reason says so.
  if (unlinkat(folder_, hidden_.c_str(), 0) != 0 && left_behind_.empty())
    left_behind_ = {.code = errno, .about = kHiddenFileLeft};
}

}  // namespace textio
