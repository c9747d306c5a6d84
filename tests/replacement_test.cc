// Both programs replace an earlier output only with a finished one: a run
// that fails or is interrupted leaves the folder as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

namespace brdtest {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::string>;

// What a program makes of the source "board.brd".
struct Program {
  std::string path;
  std::string replies;
  std::string output;   // the file it writes
  std::string prompts;  // what it shows before a failure message
  std::string console;  // what it shows on a run that succeeds
  std::string made;     // what it writes from kBoard
};

const std::string kBoard = "T1 1 2 3 4 5 6 N-X^\r\n";
const std::string kEarlier = "the earlier output, which must stay\r\n";

const Program kPrograms[] = {
    {BRDPATCH_PATH, "board.brd\n", "generated.brd", "enter file name: ", "enter file name: done : ........",
     "T1 1 2 400 400 5 100 N-X^"},
    {BRDCLONE_PATH, "board.brd\n1\n", "board1.brd", "enter file name:enter number of filesboard1.brd\n",
     "enter file name:enter number of filesboard1.brd\n", "T1 1 2 3 4 5 6 N-1X^\r\n"},
};

class ReplacementTest : public ProgramTest {
 protected:
  // The hidden file that a run writes before it replaces `output`, if there is one now.
  bool temp_file_present(const std::string& output) const {
    for (const std::string& name : files()) {
      if (name.rfind("." + output + ".", 0) == 0) return true;
    }
    return false;
  }
};

TEST_F(ReplacementTest, WriteErrorInMidFileKeepsTheEarlierOutput) {
  // A board of 2 MiB, and a file size limit of 1 MiB: a write fails with
  // EFBIG halfway through the output.
  std::string board;
  while (board.size() < std::size_t{2} * 1024 * 1024) board += "T1 10 20 30 40 50 60 N-1 VCC\r\n";
  board += "^";
  const std::string failure = "\ncould not write dest file";
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.path);
    write_file("board.brd", board);
    write_file(program.output, kEarlier);
    const Files before = files();
    const Outcome result = run(program.path, program.replies, Stdin::kReplies, Stdout::kCaptured,
                               Child{.file_size_limit = 1 << 20});
    EXPECT_EQ(result.console, program.prompts + failure);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(program.output), kEarlier);
    EXPECT_EQ(files(), before);
    fs::remove(path(program.output));
  }
}

TEST_F(ReplacementTest, InterruptKeepsTheEarlierOutput) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX signals";
  // The source is a FIFO whose writer stays: the run has read its first
  // block, opened its output and waits for more when the signal comes.
  signal(SIGPIPE, SIG_IGN);
  for (const Program& program : kPrograms) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(program.path + ", signal " + std::to_string(sig));
      ASSERT_EQ(mkfifo(path("board.brd").c_str(), 0600), 0);
      write_file(program.output, kEarlier);
      const Files before = files();
      std::promise<void> done;
      std::thread writer([this, finished = done.get_future()] {
        const int fd = open(path("board.brd").c_str(), O_WRONLY);
        const std::string text(std::size_t{600} * 1024, 'a');
        if (fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()))
          finished.wait();
        if (fd >= 0) close(fd);
      });
      const Running running = start(program.path, program.replies);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!temp_file_present(program.output) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_TRUE(temp_file_present(program.output)) << "the run never opened its output";
      kill(running.pid, sig);
      const Outcome result = finish(running);
      // A writer still waiting for a reader gets one, which goes at once.
      const int reader = open(path("board.brd").c_str(), O_RDONLY | O_NONBLOCK);
      done.set_value();
      if (reader >= 0) close(reader);
      writer.join();
      EXPECT_EQ(result.signal, sig);
      EXPECT_EQ(read_file(program.output), kEarlier);
      EXPECT_EQ(files(), before);
      fs::remove(path("board.brd"));
      fs::remove(path(program.output));
    }
  }
}

TEST_F(ReplacementTest, LinkedOutputReplacesWhatTheLinkLeadsTo) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX symbolic links";
  fs::create_directory(path("keep"));
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.path);
    write_file("board.brd", kBoard);
    write_file("keep/real.brd", kEarlier);
    fs::create_symlink("keep/real.brd", path(program.output));
    const Outcome result = run(program.path, program.replies);
    EXPECT_EQ(result.console, program.console);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fs::is_symlink(path(program.output)));
    EXPECT_EQ(fs::read_symlink(path(program.output)), "keep/real.brd");
    EXPECT_EQ(read_file("keep/real.brd"), program.made);
    EXPECT_EQ(files("keep"), Files{"real.brd"});
    EXPECT_EQ(files(), (Files{"board.brd", program.output, "keep"}));
    fs::remove(path(program.output));
  }
}

TEST_F(ReplacementTest, DeviceBehindTheOutputIsWrittenInPlace) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX devices";
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.path);
    write_file("board.brd", kBoard);
    fs::create_symlink("/dev/null", path(program.output));
    const Files before = files();
    const Outcome result = run(program.path, program.replies);
    EXPECT_EQ(result.console, program.console);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(fs::is_symlink(path(program.output)));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(files(), before);
    fs::remove(path(program.output));
  }
}

TEST_F(ReplacementTest, Modes) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX permission bits";
  struct Case {
    int umask;
    int earlier;  // the mode of the earlier output; 0 for none
    fs::perms expected;
  };
  const Case cases[] = {
      {022, 0640, static_cast<fs::perms>(0640)},  // a replaced file keeps its mode
      {077, 0664, static_cast<fs::perms>(0664)},
      {022, 0, static_cast<fs::perms>(0644)},  // a new one gets what a create gives
      {077, 0, static_cast<fs::perms>(0600)},
  };
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(program.path + ", umask " + std::to_string(c.umask) + ", earlier " +
                   std::to_string(c.earlier));
      write_file("board.brd", kBoard);
      if (c.earlier != 0) {
        write_file(program.output, kEarlier);
        fs::permissions(path(program.output), static_cast<fs::perms>(c.earlier));
      }
      const Outcome result =
          run(program.path, program.replies, Stdin::kReplies, Stdout::kCaptured, Child{.umask = c.umask});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(read_file(program.output), program.made);
      EXPECT_EQ(fs::status(path(program.output)).permissions(), c.expected);
      fs::remove(path(program.output));
    }
  }
}

TEST_F(ReplacementTest, ReadOnlyFolderWithWritableOutputIsWrittenInPlace) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX permission bits";
  // Run as an unprivileged user, from a copy of the program that user may
  // run, in a folder that user may not write.
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.path);
    fs::permissions(dir(), fs::perms::owner_all, fs::perm_options::add);
    const std::string copy = path(fs::path(program.path).filename()).string();
    fs::copy_file(program.path, copy, fs::copy_options::overwrite_existing);
    write_file("board.brd", kBoard);
    write_file(program.output, kEarlier);
    fs::permissions(path(program.output), static_cast<fs::perms>(0666));
    fs::permissions(dir(), static_cast<fs::perms>(0555));
    const Files before = files();
    const Outcome result =
        run(copy, program.replies, Stdin::kReplies, Stdout::kCaptured, Child{.unprivileged = true});
    EXPECT_EQ(result.console, program.console);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(program.output), program.made);
    EXPECT_EQ(files(), before);
  }
}

}  // namespace
}  // namespace brdtest
