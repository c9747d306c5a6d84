// The hidden files of the outputs being written, which an ending signal
// (POSIX) or a console event (Windows: Ctrl-C, Ctrl-Break, the closing of
// the window) removes first: each added and dropped together with the
// making, renaming or removing of the file, under a HandlerHeld.
#pragma once

#ifdef _WIN32
#include <string>
#endif

namespace textio {

// Installs the handler: on POSIX for every ending signal that is not
// ignored (a run under nohup keeps ignoring SIGHUP), on Windows the
// console's control handler. Done once, before the first hidden file.
void install_handlers();

#ifdef _WIN32
// The hidden file `name` is one that the handler removes, until it is
// dropped. False when kMostOutputsAtOnce files are pending already.
bool add_pending_hidden_file(const std::wstring& name);
void drop_pending_hidden_file(const wchar_t* name);
#else
// The hidden file `name` in the open folder `folder` is one that an ending
// signal removes, until it is dropped; `name` must stay until then. False
// when kMostOutputsAtOnce files are pending already.
bool add_pending_hidden_file(int folder, const char* name);
void drop_pending_hidden_file(const char* name);
#endif

// Keeps the handler from removing anything for its lifetime, so that a
// hidden file is never there without the handler knowing it: on POSIX an
// ending signal that comes meanwhile is only noted, and ends the run when
// the last HandlerHeld goes; on Windows, where the handler runs on a thread
// of its own, its lock is taken, which the handler keeps to the end.
class HandlerHeld {
 public:
  HandlerHeld();
  ~HandlerHeld();
  HandlerHeld(const HandlerHeld&) = delete;
  HandlerHeld& operator=(const HandlerHeld&) = delete;
};

}  // namespace textio
