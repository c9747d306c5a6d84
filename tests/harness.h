// Runs a built program in a fresh folder of its own, with its replies piped
// in, and shows what it printed, what it wrote and how it ended.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_folder.h"

namespace brdtest {

// The programs' dialogue as the tests hold it, character for character: the
// prompts with no line break after them, and brdpatch's closing text.
inline const std::string kBrdpatchPrompt = "enter file name: ";
inline const std::string kBrdpatchDone = "done : ........";
inline const std::string kBrdclonePrompts = "enter file name:enter number of files";

// Each program as the tests that run both of them in turn see it.
struct Program {
  std::string path;
  std::string name;
  std::string output;  // what it writes from "board.brd"
  // Its replies for the source `board`: brdclone is asked for one copy.
  std::string replies(const std::string& board) const {
    return name == "brdclone" ? board + "\n1\n" : board + "\n";
  }
  // What it shows before a failure message, writing `output`.
  std::string prompts(const std::string& output) const {
    return name == "brdclone" ? kBrdclonePrompts + output + "\n" : kBrdpatchPrompt;
  }
  // What it shows when a run on "board.brd" succeeds.
  std::string console() const {
    return name == "brdclone" ? prompts(output) : kBrdpatchPrompt + kBrdpatchDone;
  }
};

// How test names show a program: by its name.
inline void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

inline const Program kPrograms[] = {
    {BRDPATCH_PATH, "brdpatch", "generated.brd"},
    {BRDCLONE_PATH, "brdclone", "board1.brd"},
};

// What standard input and output are for the run.
enum class Stdin { kReplies, kClosed };
enum class Stdout { kCaptured, kPipe, kClosed, kReaderGone };  // kPipe: captured through a pipe

struct Outcome {
  std::string console;  // all that the program wrote to standard output
  std::string reasons;  // all that it wrote to standard error
  int status = -1;      // the exit status; -1 when it did not exit normally
  int signal = 0;       // the signal that ended it; 0 when none did
  bool timed_out = false;
};

// How the program's process is set up, beyond its standard streams.
struct Child {
  long file_size_limit = 0;                // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored, so that a
                                           // write beyond it fails with EFBIG; 0 for no limit
  bool file_size_signal = false;           // with file_size_limit: SIGXFSZ at its default action,
                                           // which ends the run at the write beyond the limit
  long address_space_limit = 0;            // RLIMIT_AS in bytes, as ulimit -v sets it; 0 for no limit
  long open_file_limit = 0;                // RLIMIT_NOFILE, as ulimit -n sets it; 0 for no limit
  int umask = -1;                          // the umask of the run; -1 keeps the test's own
  bool unprivileged = false;               // run as the user nobody when the test runs as root
  std::vector<unsigned> groups{};          // with unprivileged: nobody's supplementary groups
  std::vector<int> ignored{};              // signals ignored from the start, as nohup does
  std::vector<std::string> wrapper{};      // a command that runs the program (strace ...)
  std::vector<std::string> arguments{};    // the program's command-line arguments
  std::string output_file{};               // standard output to this file (a device, say), not captured
  bool errors_to_output = false;           // standard error to where standard output goes, as 2>&1 does
  std::vector<std::string> environment{};  // "NAME=VALUE" for each variable set for the run
};

// A program started by ProgramTest::start() and not yet waited for.
struct Running {
  int pid = -1;
  std::string program;
  // Where its replies come from and its standard output and error go, its
  // own: runs may overlap.
  std::filesystem::path replies;
  std::filesystem::path console;
  std::filesystem::path reasons;
  // With Stdout::kPipe, the thread that copies the pipe to `console`.
  std::shared_ptr<std::thread> reader{};
};

// A fresh, empty folder for each test; the program runs there.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs `program` (a path) in the folder with `replies` on standard input.
  Outcome run(const std::string& program, const std::string& replies, Stdin in = Stdin::kReplies,
              Stdout out = Stdout::kCaptured, const Child& child = {});
  // The same in two halves: start() returns once the program is started,
  // finish() waits for its end (and kills it after a time limit).
  Running start(const std::string& program, const std::string& replies, Stdin in = Stdin::kReplies,
                Stdout out = Stdout::kCaptured, const Child& child = {});
  Outcome finish(const Running& running);

  std::filesystem::path path(const std::string& name) const { return dir() / name; }
  const std::filesystem::path& dir() const { return folder_.path(); }
  void write_file(const std::string& name, const std::string& bytes) const;
  std::string read_file(const std::string& name) const;
  // Removes every file in the folder.
  void clear() const;
  // A copy of `program` in the folder, for the user nobody to run; the
  // program itself when the tests run as another user than root already.
  std::string copy_for_nobody(const std::string& program) const;
  // The names of the files in the folder (or in its subfolder `sub`), sorted.
  std::vector<std::string> files(const std::string& sub = ".") const;
  // Everything in the folder: each path below it, with a file's bytes, a
  // link's target, "folder" or "special" (a device, a FIFO).
  std::map<std::string, std::string> snapshot() const;

 private:
  textio::TempFolder folder_;
  int runs_ = 0;  // started so far
};

}  // namespace brdtest

namespace brdtest {

// Makes a FIFO `path` and, on a thread of its own, opens it for writing,
// writes `bytes` and closes it; with `hold`, only once `hold` is ready, as a
// writer that stays after its text does. False when this system has no FIFOs.
bool feed_fifo(const std::filesystem::path& path, std::string bytes,
               const std::shared_future<void>& hold = {});

// The programs under test are a Windows build (run under wine).
bool testing_windows_build();
// The programs under test are a Linux build for another processor, run
// under an emulator (qemu-user).
bool testing_under_emulator();

// The command, a word a part, that runs the programs under test when they
// are not this machine's own (BRD_LAUNCHER: "wine", "qemu-aarch64 -L
// /usr/aarch64-linux-gnu"); empty when they are.
std::vector<std::string> launcher();

// Every signal that ends a run (textio/ending_signals.h), the real-time
// signals included.
extern const std::vector<int> kEndingSignals;

// The user nobody, and its group, as Debian numbers them.
inline constexpr unsigned kNobody = 65534;

// Every byte value once, 0x00 to 0xFF.
std::string every_byte();

// The shell finds `command`.
bool have(const std::string& command);
// The skip, if any, of a test that needs a POSIX build (`posix`), root
// (`root`) or the tool `tool`.
std::string needs(bool posix, bool root, const char* tool = nullptr);
// The skip, if any, of a test that reads a run's own system calls under
// strace (as root, with `root`).
std::string needs_own_calls(bool root = false);
// A run under strace with `strace_args` (a fault to inject, say), its log
// dropped.
Child traced(std::vector<std::string> strace_args);

}  // namespace brdtest
