/*
 * Starts a program as a child process in the test's own folder, waits for it and gathers what it
 * printed and how it ended. start() writes the replies to a file, forks, and lets the child set
 * its limits, user and streams before it execs; finish() polls for the end, reads the capture
 * files and deletes them. The two meet in a Running, so several runs may be open at once.
 * Environment variables choose which build runs and through which launcher, and the skip helpers
 * at the end consult the same variables.
 */
#include "tests/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "testing/files.h"
#include "textio/ending_signals.h"

namespace brdtest {

namespace filesystem = std::filesystem;

namespace {

// A run that takes longer than this is a hang.
constexpr auto kTimeLimit = std::chrono::seconds(30);

// An unset variable and one set to nothing give the same empty string, so callers test with
// empty() alone.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::vector<std::string> launcher() {
  std::vector<std::string> words;
  std::string word;
  // The added space ends the last word, which would otherwise stay in `word`. Runs of spaces yield
  // no empty words: "wine  -x" gives "wine" and "-x".
  for (const char c : environment("BRD_LAUNCHER") + " ") {
    if (c != ' ') {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

namespace {

// The command that runs `program`. BRD_PROGRAM_DIR names another folder of
// builds of the programs, whose names end in BRD_EXE_SUFFIX; BRD_LAUNCHER
// names a program that runs them (wine, for a Windows build).
std::vector<std::string> command_for(const std::string& program, const Child& child) {
  // The order nests the commands: the wrapper runs the launcher, which runs the program, and the
  // arguments come last.
  std::vector<std::string> argv = child.wrapper;
  for (const std::string& word : launcher()) argv.push_back(word);
  if (const std::string dir = environment("BRD_PROGRAM_DIR"); !dir.empty()) {
    // Just the file name of `program` survives here: "/a/brdpatch" with the folder "/w" and the
    // suffix ".exe" becomes "/w/brdpatch.exe".
    argv.push_back((filesystem::path(dir) / filesystem::path(program).filename()).string() +
                   environment("BRD_EXE_SUFFIX"));
  } else {
    argv.push_back(program);
  }
  argv.insert(argv.end(), child.arguments.begin(), child.arguments.end());
  return argv;
}

}  // namespace

void ProgramTest::SetUp() { ASSERT_FALSE(dir().empty()); }

Outcome ProgramTest::run(const std::string& program, const std::string& replies, Stdin in, Stdout out,
                         const Child& child) {
  return finish(start(program, replies, in, out, child));
}

namespace {

// In the child: the limits and the user that `child` asks for.
void set_up_child(const Child& child) {
  // A run starts as it would from a terminal, whatever the test runner
  // ignores or blocks: the programs leave an ignored signal ignored.
  sigset_t ending;
  sigemptyset(&ending);
  // Ignored signals and the signal mask both survive an exec, so they must be reset here, before
  // it.
  for (const int sig : kEndingSignals) {
    signal(sig, SIG_DFL);
    sigaddset(&ending, sig);
  }
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
  // After the loop above, which would set these back to their default action.
  for (const int sig : child.ignored) signal(sig, SIG_IGN);
  // LeakSanitizer cannot work under a tracer such as strace.
  if (!child.wrapper.empty()) {
    const std::string options = environment("ASAN_OPTIONS");
    // Options are separated by colons: "a=1" becomes "a=1:detect_leaks=0", and an empty value gets
    // no leading colon.
    setenv("ASAN_OPTIONS", (options + (options.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
  }
  if (child.file_size_limit > 0) {
    if (!child.file_size_signal) signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are the same, so an unprivileged program cannot raise its own. A limit
    // that cannot be set ends the child with status 126, before the program runs.
    const rlimit limit{static_cast<rlim_t>(child.file_size_limit),
                       static_cast<rlim_t>(child.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (child.address_space_limit > 0) {
    const rlimit limit{static_cast<rlim_t>(child.address_space_limit),
                       static_cast<rlim_t>(child.address_space_limit)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  if (child.open_file_limit > 0) {
    const rlimit limit{static_cast<rlim_t>(child.open_file_limit),
                       static_cast<rlim_t>(child.open_file_limit)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  }
  if (child.umask >= 0) umask(static_cast<mode_t>(child.umask));
  if (child.unprivileged && geteuid() == 0) {
    const std::vector<gid_t> groups(child.groups.begin(), child.groups.end());
    // setuid() comes last because it gives up the right to make the other two calls. An empty
    // `groups` drops the supplementary groups inherited from root.
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
      _exit(126);
  }
}

}  // namespace

Running ProgramTest::start(const std::string& program, const std::string& replies, Stdin in, Stdout out,
                           const Child& child) {
  Running running;
  running.program = program;
  // The files lie beside the test's folder, not in it, so files() and snapshot() do not list them.
  // The counter keeps overlapping runs apart: the second run in folder "t" uses "t.2.replies".
  const std::string stem = dir().filename().string() + "." + std::to_string(++runs_);
  running.replies = dir().parent_path() / (stem + ".replies");
  running.console = dir().parent_path() / (stem + ".console");
  running.reasons = dir().parent_path() / (stem + ".reasons");
  { std::ofstream(running.replies, std::ios::binary) << replies; }
  int gone[2] = {-1, -1};
  if (out == Stdout::kReaderGone) {
    // With the read end closed before the fork, the pipe has no reader from the start, and the
    // child's first write to it already meets a broken pipe.
    EXPECT_EQ(pipe(gone), 0);
    close(gone[0]);
  }
  int piped[2] = {-1, -1};
  if (out == Stdout::kPipe) {
    // The read end stays open here while the run lasts; close-on-exec keeps programs started
    // meanwhile from holding it too. dup2() clears the flag on the child's descriptor 1.
    EXPECT_EQ(pipe2(piped, O_CLOEXEC), 0);
  }

  const std::vector<std::string> args = command_for(program, child);
  const pid_t pid = fork();
  if (pid == 0) {
    set_up_child(child);
    // Relative names used from here on, `output_file` among them, are resolved in the test's
    // folder.
    if (chdir(dir().c_str()) != 0) _exit(126);
    if (in == Stdin::kClosed) {
      // A later open() may be handed this free number, but it is closed again after its dup2(), so
      // 0 is still closed at the exec.
      close(0);
    } else {
      const int fd = open(running.replies.c_str(), O_RDONLY);
      dup2(fd, 0);
      close(fd);
    }
    if (out == Stdout::kClosed) {
      close(1);
    } else if (out == Stdout::kReaderGone) {
      dup2(gone[1], 1);
      close(gone[1]);
    } else if (out == Stdout::kPipe) {
      close(piped[0]);
      dup2(piped[1], 1);
      close(piped[1]);
    } else {
      const std::string& name = child.output_file.empty() ? running.console.string() : child.output_file;
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      close(fd);
    }
    if (child.errors_to_output) {
      // Copies descriptor 1 as it is now, so standard output must be settled first.
      dup2(1, 2);
    } else {
      const int errors = open(running.reasons.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(errors, 2);
      close(errors);
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // putenv() keeps the pointer, and `child` outlives the exec. Coming after set_up_child(), an
    // ASAN_OPTIONS given here replaces the one made there.
    for (const std::string& variable : child.environment) putenv(const_cast<char*>(variable.c_str()));
    execvp(argv[0], argv.data());
    // Reached when the exec failed. _exit() skips the exit handlers and buffered output copied
    // from the test runner.
    _exit(127);
  }
  if (gone[1] >= 0) close(gone[1]);
  if (piped[1] >= 0) {
    // While this copy of the write end is open, the reader would never see the end of the output.
    close(piped[1]);
    // Draining during the run keeps a program that prints more than the pipe holds from blocking.
    running.reader = std::make_shared<std::thread>([from = piped[0], to = running.console] {
      std::ofstream console(to, std::ios::binary);
      char bytes[4096];
      for (ssize_t n; (n = read(from, bytes, sizeof bytes)) > 0;) console.write(bytes, n);
      close(from);
    });
  }
  running.pid = pid;
  return running;
}

// Call it once for each start(): it reaps the process and deletes the files, and a reader thread
// left unjoined would abort the tests when its last owner goes.
Outcome ProgramTest::finish(const Running& running) {
  const pid_t pid = running.pid;
  const std::string& program = running.program;
  Outcome result;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child. The SIGKILL is not reported as the program's own end: `status`
      // stays -1 and `signal` 0.
      waitpid(pid, &wstatus, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!result.timed_out && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (!result.timed_out && WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  EXPECT_FALSE(result.timed_out) << program << " did not finish";
  // The process may end before its last bytes are copied, so the console file is complete only
  // after this join.
  if (running.reader) running.reader->join();

  result.console = textio::file_bytes(running.console);
  result.reasons = textio::file_bytes(running.reasons);
  // A sanitizer's report would otherwise be lost among the reasons.
  if (result.reasons.find("Sanitizer") != std::string::npos ||
      result.reasons.find("runtime error:") != std::string::npos) {
    ADD_FAILURE() << program << " reported on standard error:\n" << result.reasons;
  }
  filesystem::remove(running.replies);
  filesystem::remove(running.console);
  filesystem::remove(running.reasons);
  return result;
}

void ProgramTest::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream file(dir() / name, std::ios::binary);
  file << bytes;
  ASSERT_TRUE(file.good());
}

std::string ProgramTest::read_file(const std::string& name) const { return textio::file_bytes(dir() / name); }

void ProgramTest::clear() const {
  for (const filesystem::directory_entry& entry : filesystem::directory_iterator(dir()))
    filesystem::remove_all(entry.path());
}

std::map<std::string, std::string> ProgramTest::snapshot() const {
  std::map<std::string, std::string> entries;
  for (const filesystem::directory_entry& entry : filesystem::recursive_directory_iterator(dir())) {
    const std::string name = entry.path().lexically_relative(dir()).string();
    // Links are tested first because the other checks follow them: a link to a file would be
    // recorded as that file's bytes.
    if (entry.is_symlink()) {
      entries[name] = "link to " + filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[name] = read_file(name);
    } else {
      entries[name] = entry.is_directory() ? "folder" : "special";
    }
  }
  return entries;
}

// As root, the copy spares the user nobody from needing access to the original's folder. It then
// shows up in files() and snapshot().
std::string ProgramTest::copy_for_nobody(const std::string& program) const {
  if (geteuid() != 0) return program;
  std::string copy = path(filesystem::path(program).filename()).string();
  filesystem::copy_file(program, copy, filesystem::copy_options::overwrite_existing);
  return copy;
}

std::vector<std::string> ProgramTest::files(const std::string& sub) const {
  return textio::file_names(dir() / sub);
}

}  // namespace brdtest

namespace brdtest {

// Built at run time because SIGRTMIN and SIGRTMAX need not be constants. Static initialisers in
// other source files cannot rely on it being filled yet.
const std::vector<int> kEndingSignals = [] {
  std::vector<int> signals(std::begin(textio::kEndingSignals), std::end(textio::kEndingSignals));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}();

bool testing_windows_build() { return environment("BRD_EXE_SUFFIX") == ".exe"; }

// A launcher with the suffix ".exe" counts as a Windows build, not as an emulator.
bool testing_under_emulator() { return !testing_windows_build() && !launcher().empty(); }

bool feed_fifo(const std::filesystem::path& path, std::string bytes, const std::shared_future<void>& hold) {
  if (mkfifo(path.c_str(), 0600) != 0) return false;
  // The thread is detached because open() may wait forever if no program reads the FIFO. It owns
  // copies of what it uses, since it outlives this call.
  std::thread([path, bytes = std::move(bytes), hold] {
    const int fd = open(path.c_str(), O_WRONLY);  // waits for the program to open it
    if (fd < 0) return;
    // write() may take fewer bytes than asked, so each turn goes on from `at`.
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    // The default `hold` has no state and must not be waited on. Until the close, the reader sees
    // no end of file.
    if (hold.valid()) hold.wait();
    close(fd);
  }).detach();
  return true;
}

std::string every_byte() {
  std::string bytes;
  // The counter is an int because an eight-bit one would wrap before reaching 256 and loop
  // forever.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

bool have(const std::string& command) {
  return std::system(("command -v " + command + " > /dev/null 2>&1").c_str()) == 0;
}

// Returns the first need that is not met; an empty string means the test can run.
std::string needs(bool posix, bool root, const char* tool) {
  if (posix && testing_windows_build()) return "POSIX only";
  if (root && geteuid() != 0) return "needs root";
  if (tool != nullptr && !have(tool)) return std::string("needs ") + tool;
  return {};
}

std::string needs_own_calls(bool root) {
  if (auto skip = needs(true, root, "strace"); !skip.empty()) return skip;
  // The wrapper precedes the launcher, so strace would trace the emulator itself.
  if (testing_under_emulator()) return "strace would see the emulator's own calls";
  return {};
}

Child traced(std::vector<std::string> strace_args) {
  Child child;
  // -f follows child processes, and the log goes to /dev/null so that it does not mix with the
  // program's standard error. A wrapper also makes set_up_child() turn leak detection off.
  child.wrapper = {"strace", "-qq", "-f", "-o", "/dev/null"};
  child.wrapper.insert(child.wrapper.end(), strace_args.begin(), strace_args.end());
  return child;
}

}  // namespace brdtest
