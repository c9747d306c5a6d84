// The hidden file of the output being written, which a signal that ends the
// run removes first (POSIX systems): one at a time, set and cleared with the
// ending signals held back, together with the making, renaming or removing
// of the file.
#pragma once

#include <csignal>

namespace textio {

// Installs the handler for every ending signal that is not ignored (a run
// under nohup keeps ignoring SIGHUP). Done once, before the first hidden file.
void install_handlers();

// The hidden file `name` in the open folder `folder` is the one that an
// ending signal removes; a null `name` for none. `name` must stay until it
// is cleared.
void set_pending_hidden_file(int folder, const char* name);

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

}  // namespace textio
