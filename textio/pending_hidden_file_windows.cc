// The hidden files of the outputs being written, and the console control
// handler that removes them (Windows).
#include <windows.h>

#include <mutex>
#include <string>

#include "textio/output_file.h"
#include "textio/pending_hidden_file.h"

namespace textio {

namespace {

// The handler runs on a thread of its own, so the files are added, dropped,
// made, renamed and removed under this lock. An empty name for a free place.
std::mutex lock;
std::wstring pending[kMostOutputsAtOnce];

BOOL WINAPI remove_pending_hidden(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The lock is kept to the end, so that the run cannot rename a file
      // after it was removed.
      lock.lock();
      // The files are open with FILE_SHARE_DELETE: they go when the process does.
      remove_pending_hidden_files();
      ExitProcess(1);
    default:
      return FALSE;
  }
}

}  // namespace

void remove_pending_hidden_files() {
  // Not under the lock: the run that holds it is the one that ends here.
  for (const std::wstring& name : pending) {
    if (!name.empty()) DeleteFileW(name.c_str());
  }
}

void install_handlers() {
  static bool installed = false;
  if (!installed) installed = SetConsoleCtrlHandler(remove_pending_hidden, TRUE) != 0;
}

HandlerHeld::HandlerHeld() { lock.lock(); }
HandlerHeld::~HandlerHeld() { lock.unlock(); }

bool add_pending_hidden_file(const std::wstring& name) {
  for (std::wstring& place : pending) {
    if (!place.empty()) continue;
    place = name;
    return true;
  }
  return false;
}

void drop_pending_hidden_file(const wchar_t* name) {
  for (std::wstring& place : pending) {
    if (place == name) place.clear();
  }
}

}  // namespace textio
