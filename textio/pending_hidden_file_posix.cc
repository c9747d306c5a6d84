// The hidden file of the output being written, and the handlers of the
// signals that end a run, which remove it first.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "textio/ending_signals.h"
#include "textio/output_file.h"
#include "textio/pending_hidden_file.h"

namespace textio {

namespace {

// kEndingSignals, as a set; made by install_handlers().
sigset_t ending_signals;

// The hidden files that a signal must remove, each with the folder it is in,
// one for each output being written; a null name for a free place. Only the
// handler reads them; they are set and cleared under a HandlerHeld, together
// with the making, renaming or removing of the file.
struct Pending {
  std::atomic<int> folder{-1};
  std::atomic<const char*> name{nullptr};
};
Pending pending[kMostOutputsAtOnce];
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// How many HandlerHeld are in force, and the ending signal that came while
// one was, which ends the run when the last of them goes. A flag costs no
// system call, where blocking the signals and letting them through again
// took two, twice for each output.
std::atomic<int> held{0};
std::atomic<int> deferred{0};

// Async-signal-safe: unlinkat(), signal() and raise() alone.
void end_by(int signal) {
  remove_pending_hidden_files();
  // The default action, once the handler returns: the end by this signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

extern "C" void remove_pending_hidden(int signal) {
  if (held.load() > 0) {
    deferred.store(signal);
    return;
  }
  end_by(signal);
}

}  // namespace

void remove_pending_hidden_files() {
  for (Pending& file : pending) {
    if (const char* name = file.name.load(); name != nullptr) unlinkat(file.folder.load(), name, 0);
    file.name.store(nullptr);
  }
}

bool add_pending_hidden_file(int folder, const char* name) {
  for (Pending& file : pending) {
    if (file.name.load() != nullptr) continue;
    file.folder.store(folder);
    file.name.store(name);
    return true;
  }
  return false;
}

void drop_pending_hidden_file(const char* name) {
  for (Pending& file : pending) {
    if (file.name.load() == name) file.name.store(nullptr);
  }
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  sigemptyset(&ending_signals);
  for (const int signal : kEndingSignals) sigaddset(&ending_signals, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&ending_signals, signal);
#endif
  struct sigaction action {};
  action.sa_handler = remove_pending_hidden;
  action.sa_mask = ending_signals;
  action.sa_flags = SA_RESTART;
  // One call a signal: the handler goes in, and an ignored signal's SIG_IGN
  // back (a run under nohup keeps ignoring SIGHUP). Blocked meanwhile, an
  // ignored signal that comes between the two calls is dropped when SIG_IGN
  // is back, as it would have been.
  sigset_t old_mask;
  sigprocmask(SIG_BLOCK, &ending_signals, &old_mask);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction old {};
    if (sigismember(&ending_signals, signal) == 1 && sigaction(signal, &action, &old) == 0 &&
        old.sa_handler == SIG_IGN)
      sigaction(signal, &old, nullptr);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

HandlerHeld::HandlerHeld() { held.fetch_add(1); }

HandlerHeld::~HandlerHeld() {
  if (held.fetch_sub(1) != 1) return;
  // A signal from here on is the handler's at once.
  if (const int signal = deferred.exchange(0); signal != 0) end_by(signal);
}

}  // namespace textio
