// brdclone's copies made in one reading of the board, end to end: each as a
// pass of its own would make it, and each failing or kept alone.
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "generator/copy_tagged.h"
#include "tests/harness.h"

namespace brdtest {
namespace {

namespace filesystem = std::filesystem;

const std::string kBrdclone = BRDCLONE_PATH;

// The copies of `board` from `count` down to '1', each by the filter in its
// turn, the state going on from one into the next, as brdclone's passes
// would make them one by one.
std::vector<std::string> one_by_one(const std::string& board, char count) {
  std::vector<std::string> copies;
  brdclone::TagFlags flags;
  for (char n = count; n > '0'; --n) {
    textio::SourceStream s_ptr(std::string_view{board});
    textio::Bytes copy;
    textio::DestStream d_ptr(&copy);
    brdclone::copy_tagged_plain(s_ptr, d_ptr, n, flags);
    d_ptr.close();
    copies.emplace_back(copy.view());
  }
  return copies;
}

// The name of copy `n` of "b.brd" in the folder `folder`.
std::string copy_name(char n, const std::string& folder = "") { return folder + "b" + n + ".brd"; }

class CopiesTest : public ProgramTest {
 protected:
  void TearDown() override {
    for (const std::string& mount_point : mounted_) umount(mount_point.c_str());
    ProgramTest::TearDown();
  }
  std::vector<std::string> mounted_;
};

TEST_F(CopiesTest, EachCopyIsAsAPassOfItsOwnWouldMakeIt) {
  // Boards that leave the tagging state as they found it, and boards that
  // end inside a pattern ("N", "/", "VC", "GN"), after which every copy but
  // the first starts in another state; pattern letters only, whose state
  // goes on changing; line ends of each kind; a Ctrl-Z; and a board of
  // several blocks whose end is inside a pattern.
  std::string long_board;
  while (long_board.size() < std::size_t{3} << 19) long_board += "NET N-CLK /RESET VCC GND\r\nT1 10 20\r\n";
  const std::string boards[] = {
      "NET N-CLK /RESET\r\nVCC GND\r\n",
      "x N",
      "ab/",
      "x VC",
      "x GN",
      "VCVCGNGN",
      "a/b\nN-\n",
      "x\rN-\r",
      "N-\x1AN",
      long_board + "GN",
  };
  std::vector<char> counts = {'1', '2', '9'};
  // Names that Windows refuses are for POSIX runs alone.
  if (!testing_windows_build()) counts.insert(counts.end(), {':', 'A'});
  for (const std::string& board : boards) {
    for (const char count : counts) {
      SCOPED_TRACE("board " + board.substr(0, 20) + ", count " + count);
      clear();
      write_file("b.brd", board);
      const Outcome result = run(kBrdclone, std::string("b.brd\n") + count + "\n");
      std::string names = kBrdclonePrompts;
      std::vector<std::string> files = {"b.brd"};
      for (char n = count; n > '0'; --n) {
        names += copy_name(n) + "\n";
        files.push_back(copy_name(n));
      }
      EXPECT_EQ(result.console, names);
      EXPECT_EQ(result.status, 0) << result.reasons;
      const std::vector<std::string> expected = one_by_one(board, count);
      for (char n = count; n > '0'; --n) {
        EXPECT_EQ(read_file(copy_name(n)), expected[static_cast<std::size_t>(count - n)]) << "copy " << n;
      }
      std::sort(files.begin(), files.end());
      EXPECT_EQ(this->files(), files);
    }
  }
}

TEST_F(CopiesTest, CopyOnAFullDiskFailsAloneAndTheOthersAreMade) {
  // Copy 2's folder is a small file system of its own, too small for it.
  if (auto skip = needs(true, true); !skip.empty()) GTEST_SKIP() << skip;
  std::string board;
  while (board.size() < std::size_t{256} * 1024) board += "NET N-CLK /RESET VCC GND\r\n";
  filesystem::create_directory(path("d.x"));
  write_file("d.x/b.brd", board);
  for (const char n : {'3', '2', '1'}) filesystem::create_directory(path(std::string("d") + n + ".x"));
  const std::string full = path("d2.x").string();
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  mounted_.push_back(full);
  const Outcome result = run(kBrdclone, "d.x/b.brd\n3\n");
  EXPECT_EQ(result.console,
            kBrdclonePrompts + "d3.x/b3.brd\nd2.x/b2.brd\n\ncould not write dest file" + "d1.x/b1.brd\n");
  EXPECT_EQ(result.reasons, "brdclone: d2.x/b2.brd: " + std::string(std::strerror(ENOSPC)) + "\n");
  EXPECT_EQ(result.status, 1);
  const std::vector<std::string> expected = one_by_one(board, '3');
  EXPECT_EQ(read_file("d3.x/b3.brd"), expected[0]);
  EXPECT_EQ(read_file("d1.x/b1.brd"), expected[2]);
  EXPECT_EQ(files("d2.x"), std::vector<std::string>{});
  EXPECT_EQ(files("d3.x"), std::vector<std::string>{"b3.brd"});
  EXPECT_EQ(files("d1.x"), std::vector<std::string>{"b1.brd"});
}

TEST_F(CopiesTest, FewHandlesMakeEveryCopyAllTheSame) {
  // With room for the source and two outputs open at once, the copies are
  // made a few at a time, and each as it would be.
  if (auto skip = needs(true, false); !skip.empty()) GTEST_SKIP() << skip;
  if (testing_under_emulator()) GTEST_SKIP() << "the emulator needs handles of its own";
  const std::string board = "NET N-CLK /RESET VCC GND\r\n";
  write_file("b.brd", board);
  const Outcome result =
      run(kBrdclone, "b.brd\n9\n", Stdin::kReplies, Stdout::kCaptured, Child{.open_file_limit = 8});
  EXPECT_EQ(result.status, 0) << result.reasons;
  const std::vector<std::string> expected = one_by_one(board, '9');
  for (char n = '9'; n > '0'; --n)
    EXPECT_EQ(read_file(copy_name(n)), expected[static_cast<std::size_t>('9' - n)]);
  EXPECT_EQ(files().size(), 10U);
}

TEST_F(CopiesTest, FolderThatCannotBeSyncedIsToldForEachCopyInIt) {
  // The folder is synced once, after the last copy: its failure is each
  // copy's, which stays in place, and the run fails.
  if (auto skip = needs(true, false, "strace"); !skip.empty()) GTEST_SKIP() << skip;
  write_file("b.brd", "N-\r\n");
  const Outcome result = run(kBrdclone, "b.brd\n3\n", Stdin::kReplies, Stdout::kCaptured,
                             traced({"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=4"}));
  const std::string why =
      ": replaced, but its folder could not be synced: " + std::string(std::strerror(EIO));
  EXPECT_EQ(result.reasons,
            "brdclone: b3.brd" + why + "\nbrdclone: b2.brd" + why + "\nbrdclone: b1.brd" + why + "\n");
  EXPECT_EQ(result.status, 1);
  for (const char n : {'3', '2', '1'}) EXPECT_EQ(read_file(copy_name(n)), std::string("N-") + n + "\r\n");
}

}  // namespace
}  // namespace brdtest
