// The hidden files of the outputs being written, which an ending signal
// (POSIX) or a console event (Windows: Ctrl-C, Ctrl-Break, the closing of
// the window) removes first: each added and dropped together with the
// making, renaming or removing of the file, with the signals held back or
// under the handler's lock.
#pragma once

#ifdef _WIN32
#include <mutex>
#include <string>
#else
#include <csignal>
#endif

namespace textio {

#ifdef _WIN32

// Installs the console's control handler. Done once, before the first hidden file.
void install_handlers();

// The lock that the handler takes, on a thread of its own, and keeps to the
// end: the run makes, renames and removes a hidden file under it.
std::mutex& pending_lock();

// The hidden file `name` is one that the handler removes, until it is
// dropped. False when kMostOutputsAtOnce files are pending already. Under
// pending_lock().
bool add_pending_hidden_file(const std::wstring& name);
void drop_pending_hidden_file(const std::wstring& name);

#else

// Installs the handler for every ending signal that is not ignored (a run
// under nohup keeps ignoring SIGHUP). Done once, before the first hidden file.
void install_handlers();

// The hidden file `name` in the open folder `folder` is one that an ending
// signal removes, until it is dropped; `name` must stay until then. False
// when kMostOutputsAtOnce files are pending already.
bool add_pending_hidden_file(int folder, const char* name);
void drop_pending_hidden_file(const char* name);

// Holds the ending signals back for its lifetime, so that a hidden file is
// never there without the handler knowing it.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

#endif

}  // namespace textio
