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
// handler reads them; they are set and cleared with the signals blocked,
// together with the making, renaming or removing of the file.
struct Pending {
  std::atomic<int> folder{-1};
  std::atomic<const char*> name{nullptr};
};
Pending pending[kMostOutputsAtOnce];
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Async-signal-safe: unlinkat(), signal() and raise() alone.
extern "C" void remove_pending_hidden(int signal) {
  remove_pending_hidden_files();
  // The default action, once this handler returns: the end by this signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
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
  // back (a run under nohup keeps ignoring SIGHUP). Held back meanwhile, an
  // ignored signal that comes between the two calls is dropped when SIG_IGN
  // is back, as it would have been.
  HandlerHeld held;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction old {};
    if (sigismember(&ending_signals, signal) == 1 && sigaction(signal, &action, &old) == 0 &&
        old.sa_handler == SIG_IGN)
      sigaction(signal, &old, nullptr);
  }
}

HandlerHeld::HandlerHeld() { sigprocmask(SIG_BLOCK, &ending_signals, &old_); }
HandlerHeld::~HandlerHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace textio
