// The programs driven through a pseudo-terminal, as a person at a console
// would: each reply is typed only once its prompt is on the screen, and the
// terminal's own line editing (Backspace) shapes the line the program gets.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/files.h"
#include "tests/harness.h"

namespace brdtest {
namespace {

using namespace std::chrono_literals;

// A program running on the slave side of a new pseudo-terminal.
class Terminal {
 public:
  Terminal(const std::string& program, const std::filesystem::path& dir) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      std::vector<std::string> command = launcher();
      command.push_back(program);
      std::vector<char*> argv;
      argv.reserve(command.size() + 1);
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads the screen until it ends with `text`; false if that has not
  // happened within a few seconds.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ends_with(screen_, text)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      screen_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // The exit status, once the program has ended.
  int status() {
    int wstatus = 0;
    for (int i = 0; i < 1000 && waitpid(pid_, &wstatus, WNOHANG) == 0; ++i) usleep(10000);
    exited_ = true;
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }

  const std::string& screen() const { return screen_; }

 private:
  static bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string screen_;
};

class TerminalTest : public ProgramTest {};

// The terminal's erase key (Backspace sends DEL) and Enter (CR).
constexpr char kBackspace = 0x7F;
constexpr char kEnter = '\r';

TEST_F(TerminalTest, Brdpatch) {
  write_file("board.brd", "T1 10 20 30 40 50 60 X1\r\n^");
  Terminal terminal(BRDPATCH_PATH, path(""));
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.wait_for(kBrdpatchPrompt)) << "no prompt before the reply: " << terminal.screen();
  terminal.type(std::string("boards") + kBackspace + ".brd" + kEnter);
  ASSERT_TRUE(terminal.wait_for(kBrdpatchDone)) << terminal.screen();
  EXPECT_EQ(terminal.status(), 0);
  EXPECT_EQ(read_file("generated.brd"), "T1 10 20 400 400 50 100 X1\r\n^");
}

TEST_F(TerminalTest, Brdclone) {
  write_file("net.brd", "N-CLK GND\r\n");
  Terminal terminal(BRDCLONE_PATH, path(""));
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.wait_for("enter file name:")) << terminal.screen();
  terminal.type(std::string("nex") + kBackspace + "t.brd" + kEnter);
  ASSERT_TRUE(terminal.wait_for("enter number of files"))
      << "no second prompt before the count: " << terminal.screen();
  terminal.type(std::string("2") + kEnter);
  // The terminal shows each copy name on a line of its own (CR LF on screen).
  ASSERT_TRUE(terminal.wait_for("net2.brd\r\nnet1.brd\r\n")) << terminal.screen();
  EXPECT_EQ(terminal.status(), 0);
  EXPECT_EQ(read_file("net2.brd"), "N-2CLK GND2\r\n");
  EXPECT_EQ(read_file("net1.brd"), "N-1CLK GND1\r\n");
}

TEST_F(TerminalTest, ReasonStandsOnALineOfItsOwn) {
  // Standard output and standard error share the screen: the reason comes
  // after the message, on a line of its own, and so does the next copy name.
  Terminal terminal(BRDCLONE_PATH, path(""));
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.wait_for("enter file name:")) << terminal.screen();
  terminal.type(std::string("gone.brd") + kEnter);
  ASSERT_TRUE(terminal.wait_for("enter number of files")) << terminal.screen();
  terminal.type(std::string("2") + kEnter);
  const std::string reason = "brdclone: gone.brd: " + std::string(std::strerror(ENOENT)) + "\r\n";
  ASSERT_TRUE(terminal.wait_for("gone2.brd\r\n\r\ncould not open source file\r\n" + reason +
                                "gone1.brd\r\n\r\ncould not open source file\r\n" + reason))
      << terminal.screen();
  EXPECT_EQ(terminal.status(), 1);
}

// A session of a transcript: the command typed at the shell's prompt, and
// what the terminal then shows until the prompt comes back.
struct Session {
  std::string command;
  std::string screen;
};

// The sessions of each transcript in `markdown`: a fenced block that starts
// at a shell prompt ("$ "), each command after a prompt, the last prompt
// alone. A prompt comes back at the start of a line, or after a text that
// ends with no line break.
std::vector<std::vector<Session>> transcripts(const std::string& markdown) {
  std::vector<std::vector<Session>> all;
  for (std::size_t fence = markdown.find("```\n$ "); fence != std::string::npos;
       fence = markdown.find("```\n$ ", fence + 1)) {
    const std::size_t start = fence + 4;
    const std::string block = markdown.substr(start, markdown.find("\n```", start) - start);
    std::vector<Session> sessions;
    for (std::size_t at = 0; at < block.size();) {
      const std::size_t line_end = block.find('\n', at);
      if (line_end == std::string::npos) break;  // the last prompt
      Session session{block.substr(at + 2, line_end - at - 2), ""};
      const std::size_t next = block.find('$', line_end + 1);
      session.screen = block.substr(line_end + 1, next - line_end - 1);
      sessions.push_back(session);
      at = next;
    }
    all.push_back(sessions);
  }
  return all;
}

// The replies that a screen of `program` shows typed after its prompts.
std::vector<std::string> replies_in(const std::string& screen, const std::vector<std::string>& prompts) {
  std::vector<std::string> replies;
  std::size_t at = 0;
  for (const std::string& prompt : prompts) {
    at = screen.find(prompt, at);
    if (at == std::string::npos) return replies;
    at += prompt.size();
    const std::size_t end = screen.find('\n', at);
    replies.push_back(screen.substr(at, end - at));
  }
  return replies;
}

TEST_F(TerminalTest, ReadmeTranscriptsAreWhatATerminalShows) {
  // Each session of the README's transcripts, run in a terminal with the
  // replies it shows, shows what the transcript says: its boards are the
  // example's, in the folder of the run and in examples/.
  const std::string readme = textio::file_bytes(std::filesystem::path(EXAMPLES_DIR) / ".." / "README.md");
  const std::string example = textio::file_bytes(std::filesystem::path(EXAMPLES_DIR) / "example.brd");
  std::filesystem::create_directory(path("examples"));
  int checked = 0;
  for (const std::vector<Session>& sessions : transcripts(readme)) {
    for (const Session& session : sessions) {
      SCOPED_TRACE(session.command);
      const std::string program = std::filesystem::path(session.command).filename().string();
      if (program != "brdpatch" && program != "brdclone") {
        // The set-up of a folder, which shows nothing.
        EXPECT_EQ(session.screen, "");
        continue;
      }
      // A failure's transcript needs its situation; the failures' own tests
      // hold their messages.
      if (session.screen.find("could not") != std::string::npos) continue;
      const bool clone = program == "brdclone";
      const std::vector<std::string> prompts =
          clone ? std::vector<std::string>{"enter file name:", "enter number of files"}
                : std::vector<std::string>{kBrdpatchPrompt};
      const std::vector<std::string> replies = replies_in(session.screen, prompts);
      ASSERT_EQ(replies.size(), prompts.size()) << session.screen;
      write_file(replies[0], example);
      Terminal terminal(clone ? BRDCLONE_PATH : BRDPATCH_PATH, path(""));
      ASSERT_TRUE(terminal.started());
      for (std::size_t i = 0; i < prompts.size(); ++i) {
        ASSERT_TRUE(terminal.wait_for(prompts[i])) << terminal.screen();
        terminal.type(replies[i] + kEnter);
      }
      terminal.status();
      terminal.wait_for(std::string(1, '\0'));  // all that is on the screen
      std::string shown;
      for (const char c : terminal.screen()) {
        if (c != '\r') shown += c;
      }
      EXPECT_EQ(shown, session.screen);
      ++checked;
    }
  }
  EXPECT_GE(checked, 6) << "the transcripts of the quick start, the installed programs and each program";
}

}  // namespace
}  // namespace brdtest
