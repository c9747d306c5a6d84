// OutputFile on POSIX systems: mkstemp() beside the target, fsync() and
// rename() to replace it, and signal handlers that remove the hidden file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <system_error>

#include "textio/output_file.h"

namespace textio {

namespace {

namespace fs = std::filesystem;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The hidden file that an interrupt must remove, or null; a program has one
// output open at a time. Only the handler
// reads it; it is set and cleared with the interrupts blocked, together with
// the making, renaming or removing of the file.
std::atomic<const char*> pending_temp{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void remove_pending_temp(int signal) {
  if (const char* path = pending_temp.load(); path != nullptr) unlink(path);
  // The default action, once this handler returns: the end by this signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installs the handler for every interrupt that is not ignored (a run under
// nohup keeps ignoring SIGHUP). Done once, before the first hidden file.
void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = remove_pending_temp;
  sigemptyset(&action.sa_mask);
  for (const int signal : kInterrupts) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (const int signal : kInterrupts) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
      sigaction(signal, &action, nullptr);
  }
}

// Holds the interrupts back for its lifetime, so that a hidden file is never
// there without the handler knowing it.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kInterrupts) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &old_);
  }
  ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t old_;
};

// Where `name` leads: through every symbolic link to the file that is to be
// replaced (which need not exist yet).
fs::path resolve_links(const fs::path& name) {
  fs::path path = name;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) break;
    const fs::path link = fs::read_symlink(path, error);
    if (error) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return path;
}

// The mode that open() with 0666 gives a new file under the current umask.
mode_t created_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return;
  target_ = resolve_links(name).string();
  struct stat earlier {};
  const bool exists = stat(target_.c_str(), &earlier) == 0;
  if (exists && S_ISREG(earlier.st_mode) && access(target_.c_str(), W_OK) != 0) return;
  if (!exists || S_ISREG(earlier.st_mode)) {
    const fs::path target(target_);
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string temp = (target.parent_path() / hidden).string();
    install_handlers();
    InterruptsHeld held;
    fd_ = mkstemp(temp.data());
    if (fd_ >= 0) {
      temp_ = temp;
      pending_temp.store(temp_.c_str());
      if (exists) {
        // As close to the earlier file as the process may make it.
        const bool owner_kept = fchown(fd_, earlier.st_uid, earlier.st_gid) == 0;
        if (!owner_kept && fchown(fd_, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
          // Neither may be set: the file is the process's own, as a new one would be.
        }
        fchmod(fd_, earlier.st_mode & 07777);
      } else {
        fchmod(fd_, created_mode());
      }
      return;
    }
  }
  // A device, a FIFO, or a folder where no new file can be made.
  in_place_ = true;
  fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::is_open() const { return fd_ >= 0; }

bool OutputFile::write(const unsigned char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd_, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputFile::commit() {
  if (fd_ < 0) return false;
  if (in_place_) {
    const bool closed = close(fd_) == 0;
    fd_ = -1;
    return closed;
  }
  bool done = fsync(fd_) == 0;
  done = close(fd_) == 0 && done;
  fd_ = -1;
  InterruptsHeld held;
  done = done && rename(temp_.c_str(), target_.c_str()) == 0;
  if (!done) unlink(temp_.c_str());
  pending_temp.store(nullptr);
  temp_.clear();
  return done;
}

void OutputFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (temp_.empty()) return;
  InterruptsHeld held;
  unlink(temp_.c_str());
  pending_temp.store(nullptr);
  temp_.clear();
}

}  // namespace textio
