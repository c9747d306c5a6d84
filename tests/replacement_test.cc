// Both programs replace an earlier output only with a finished one: a run
// that fails or is interrupted leaves the folder as it was, whatever the file
// system does on the way.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testing/devices.h"
#include "testing/files.h"
#include "tests/harness.h"

namespace brdtest {
namespace {

namespace filesystem = std::filesystem;

using Files = std::vector<std::string>;

// What a program makes of the source "board.brd".
const std::string kBoard = "T1 1 2 3 4 5 6 N-X^\r\n";
const std::string kEarlier = "the earlier output, which must stay\r\n";

// What each program writes from kBoard.
std::string made_by(const Program& program) {
  return program.name == "brdpatch" ? "T1 1 2 400 400 5 100 N-X^" : "T1 1 2 3 4 5 6 N-1X^\r\n";
}

const std::string kCannotRead = "\ncould not read source file";
const std::string kCannotOpen = "\ncould not open dest file";
const std::string kCannotWrite = "\ncould not write dest file";

// A board of 2 MiB: four blocks, ended by the marker.
std::string big_board() {
  std::string board;
  while (board.size() < std::size_t{2} * 1024 * 1024) board += "T1 10 20 30 40 50 60 N-1 VCC\r\n";
  return board + "^";
}

// Sets the ACL `entries` (setfacl -m; with `folder_default`, the default
// ACL that a folder gives its new files, setfacl -d -m) on `file`.
bool set_acl(const std::string& file, const std::string& entries, bool folder_default = false) {
  return std::system(
             ("setfacl " + std::string(folder_default ? "-d " : "") + "-m " + entries + " '" + file + "'")
                 .c_str()) == 0;
}

// The ACL of the earlier outputs: the owning group may do nothing, the user
// nobody may read and write; the mode's group bits, its mask, are rw.
constexpr const char* kEarlierAcl = "g::-,u:nobody:rw";
// A folder's default ACL for its new files.
constexpr const char* kFolderAcl = "u::rw,g::r,o::-,u:nobody:rw";

// The output of a shell command.
std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[512];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    pclose(pipe);
  }
  return text;
}

// The situations below arrange the folder through the fixture, from outside it.
class ReplacementTest : public ProgramTest {
 public:
  using ProgramTest::copy_for_nobody;
  using ProgramTest::dir;
  using ProgramTest::finish;
  using ProgramTest::path;
  using ProgramTest::run;
  using ProgramTest::start;
  using ProgramTest::write_file;

  void TearDown() override {
    for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
    ProgramTest::TearDown();
  }
  // The board, and an earlier output of `program` that must stay.
  void write_board_and_earlier(const Program& program) {
    write_file("board.brd", kBoard);
    write_file(program.output, kEarlier);
  }
  // Runs `undo` when the test ends, the last one first.
  void at_end(std::function<void()> undo) { undo_.push_back(std::move(undo)); }

  // The system calls that a run of `program` with `replies` makes under
  // strace, each as its name and its count among the calls of that name.
  std::vector<std::pair<std::string, int>> calls_of_a_run(const std::string& program,
                                                          const std::string& replies);

  // `runs` runs of `program` at once on "board.brd", `rounds` times: every
  // one finishes with the dialogue of a run that succeeds, and the output is
  // one run's whole result, alone with the board in the folder.
  void expect_runs_at_once_to_finish(const Program& program, int runs, int rounds) {
    for (int round = 0; round < rounds; ++round) {
      std::vector<Running> running;
      running.reserve(static_cast<std::size_t>(runs));
      for (int i = 0; i < runs; ++i) running.push_back(start(program.path, program.replies("board.brd")));
      for (const Running& one : running) {
        const Outcome result = finish(one);
        EXPECT_EQ(result.status, 0) << result.reasons;
        EXPECT_EQ(result.console, program.console());
      }
    }
    EXPECT_EQ(read_file(program.output), made_by(program));
    EXPECT_EQ(files(), (Files{"board.brd", program.output}));
  }

  // The hidden file that a run writes before it replaces `output` (a path
  // below the folder), if there is one now.
  bool temp_file_present(const std::string& output) const {
    const filesystem::path where(output);
    // Appended, not added: GCC 12 warns wrongly of an overlap in "." + name.
    std::string lead(".");
    lead.append(where.filename().string()).append(".");
    for (const std::string& name : files(where.has_parent_path() ? where.parent_path().string() : ".")) {
      if (name.rfind(lead, 0) == 0) return true;
    }
    return false;
  }

 private:
  std::vector<std::function<void()>> undo_;
};

// A situation in which a program runs, and what it must leave behind.
struct Plan {
  std::string skip{};     // why the situation cannot be made here; empty when it can
  Child child{};          // how the program runs
  std::string program{};  // the program to run, when not the one built
  std::string replies{};  // the replies, when not the program's own
  std::string output{};   // the output's name, when not the program's own
  // Where the bytes of a finished output land, below the folder; empty when
  // the run must fail with `message` and leave the folder as it was. A run
  // into a file in place may fail with `message` after its bytes landed.
  std::string lands{};
  std::string message{};
};

using Arrange = std::function<Plan(ReplacementTest&, const Program&)>;

struct Situation {
  const char* name;
  Arrange arrange;  // makes the folder (the board is there) and says what follows
};

// How the test names show the table's rows.
void PrintTo(const Situation& situation, std::ostream* out) { *out << situation.name; }

Plan fails(const std::string& message, Child child = {}) {
  return {.child = std::move(child), .message = message};
}
Plan lands(const std::string& where, Child child = {}) { return {.child = std::move(child), .lands = where}; }
Plan skipped(const std::string& why) { return {.skip = why}; }

// Binds a file holding kEarlier over the output, which is then a mount point,
// written in place; undone at the test's end. False when it cannot be done.
bool bind_over_output(ReplacementTest& t, const Program& p) {
  const filesystem::path bound = t.dir().string() + ".bound";
  std::ofstream(bound) << kEarlier;
  t.at_end([bound] { filesystem::remove(bound); });
  if (mount(bound.c_str(), t.path(p.output).c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  t.at_end([output = t.path(p.output)] { umount(output.c_str()); });
  return true;
}

// Mounts a new btrfs file system of 256 MiB, in a file of the test's own,
// on the test's folder; undone at the test's end. Why it cannot, or empty.
std::string mount_btrfs(ReplacementTest& t) {
  const std::string image = t.dir().string() + ".btrfs";
  t.at_end([image] { filesystem::remove(image); });
  {
    std::ofstream(image, std::ios::binary).close();
    filesystem::resize_file(image, std::uintmax_t{256} << 20);
  }
  if (std::system(("mkfs.btrfs -q '" + image + "' > /dev/null 2>&1").c_str()) != 0)
    return "mkfs.btrfs refused a file system here";
  if (std::system(("mount -o loop '" + image + "' '" + t.dir().string() + "' > /dev/null 2>&1").c_str()) != 0)
    return "cannot mount a btrfs loop file system here";
  t.at_end([dir = t.dir()] { umount(dir.c_str()); });
  return {};
}

// The lines of the strace log `log`, which is then removed, and the
// descriptor that an openat() among them gave: the first whose name and
// flags match `opened` (a regular expression of what follows "openat(").
struct StraceLog {
  explicit StraceLog(const filesystem::path& log) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    filesystem::remove(log);
  }
  // The descriptor, and the place of its line; empty and the end when none.
  std::pair<std::string, std::size_t> descriptor(const std::string& opened) const {
    const std::regex call("openat\\(" + opened + ".* = ([0-9]+)$");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::smatch match;
      if (std::regex_search(lines[i], match, call)) return {match[1], i};
    }
    return {"", lines.size()};
  }
  // Whether `line` is a call on the descriptor `fd`: "call(FD, ..." or "call(FD)".
  static bool on(const std::string& line, const std::string& fd) {
    return line.find("(" + fd + ",") != std::string::npos || line.find("(" + fd + ")") != std::string::npos;
  }
  std::vector<std::string> lines;
};

// Whether a signal that strace delivers at the system call `call` of a run
// may come outside the program's own run: at the exec that starts it, or
// the exit that ends it.
bool outside_the_run(const std::string& call) { return call == "execve" || call == "exit_group"; }

std::vector<std::pair<std::string, int>> ReplacementTest::calls_of_a_run(const std::string& program,
                                                                         const std::string& replies) {
  const filesystem::path log = dir().string() + ".strace";
  run(program, replies, Stdin::kReplies, Stdout::kCaptured,
      Child{.wrapper = {"strace", "-qq", "-o", log.string()}});
  std::map<std::string, int> made;
  std::vector<std::pair<std::string, int>> calls;
  for (const std::string& line : StraceLog(log).lines) {
    const std::string call = line.substr(0, line.find('('));
    if (call.empty() || call.find(' ') != std::string::npos) continue;
    calls.emplace_back(call, ++made[call]);
  }
  return calls;
}

// The number of `call` calls (close, write) that a run makes up to the first
// one on its output: the hidden file, or (`in_place`) the output itself.
// Seen in a trial run under strace; the caller undoes what it wrote.
int call_on_output(ReplacementTest& test, const Program& program, const std::string& call, bool in_place) {
  const filesystem::path log = test.dir().string() + ".strace";
  Child child;
  child.wrapper = {"strace", "-qq", "-f", "-o", log.string(), "-e", "trace=openat," + call};
  test.run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured, child);
  const StraceLog traced(log);
  const std::string output = in_place ? program.output : "\\." + program.output + "\\.[^\"]*";
  const auto [fd, at] = traced.descriptor("[^,]*, \"" + output + "\"");
  if (fd.empty()) {
    ADD_FAILURE() << "the trial run opened no output";
    return 0;
  }
  const std::string any_call = " " + call + "(";
  int calls = 0;
  for (std::size_t i = 0; i < traced.lines.size(); ++i) {
    const std::string& line = traced.lines[i];
    if (line.find(any_call) == std::string::npos) continue;
    ++calls;
    if (i > at && line.find(any_call + fd) != std::string::npos && StraceLog::on(line, fd)) break;
  }
  return calls;
}

// `output` made the first of `links` symbolic links, one to the next, the
// last to the earlier output "real.brd".
void chain_of_links(ReplacementTest& t, const std::string& output, int links) {
  filesystem::remove(t.path(output));
  t.write_file("real.brd", kEarlier);
  std::string next = "real.brd";
  for (int i = links - 1; i > 0; --i) {
    std::string link = "l";
    link += std::to_string(i);
    filesystem::create_symlink(next, t.path(link));
    next = link;
  }
  filesystem::create_symlink(next, t.path(output));
}

const std::string kLongName(246, 'x');  // with "1.brd", a copy name of 251 bytes

const Situation kSituations[] = {
    {"ReadErrorInTheSecondBlock",
     [](ReplacementTest& t, const Program&) {
       if (auto skip = needs(true, false, "strace"); !skip.empty()) return skipped(skip);
       t.write_file("board.brd", big_board());
       return fails(kCannotRead, traced({"-P", t.path("board.brd").string(), "-e", "trace=read", "-e",
                                         "inject=read:error=EIO:when=2"}));
     }},
    {"FsyncFails",
     [](ReplacementTest&, const Program&) {
       if (auto skip = needs(true, false, "strace"); !skip.empty()) return skipped(skip);
       return fails(kCannotWrite, traced({"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=1"}));
     }},
    {"CloseFails",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false, "strace"); !skip.empty()) return skipped(skip);
       const int n = call_on_output(t, p, "close", false);
       t.write_file(p.output, kEarlier);
       if (n == 0) return skipped("no close to fail");
       return fails(kCannotWrite,
                    traced({"-e", "trace=close", "-e", "inject=close:error=EIO:when=" + std::to_string(n)}));
     }},
    {"WriteInterrupted",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false, "strace"); !skip.empty()) return skipped(skip);
       // A write that a signal interrupts before it wrote anything is made again.
       const int n = call_on_output(t, p, "write", false);
       t.write_file(p.output, kEarlier);
       if (n == 0) return skipped("no write to interrupt");
       return lands(p.output, traced({"-e", "trace=write", "-e",
                                      "inject=write:error=EINTR:when=" + std::to_string(n)}));
     }},
    {"RenameFails",
     [](ReplacementTest&, const Program&) {
       if (auto skip = needs(true, false, "strace"); !skip.empty()) return skipped(skip);
       return fails(kCannotWrite, traced({"-e", "trace=rename,renameat,renameat2", "-e",
                                          "inject=rename,renameat,renameat2:error=EIO"}));
     }},
    {"RelativeLinkInAnotherFolder",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false); !skip.empty()) return skipped(skip);
       filesystem::remove(t.path(p.output));
       filesystem::create_directory(t.path("keep"));
       t.write_file("keep/real.brd", kEarlier);
       filesystem::create_symlink("real.brd", t.path("keep/link.brd"));
       filesystem::create_symlink("keep/link.brd", t.path(p.output));
       return lands("keep/real.brd");
     }},
    {"LinkToItself",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false); !skip.empty()) return skipped(skip);
       filesystem::remove(t.path(p.output));
       filesystem::create_symlink(p.output, t.path(p.output));
       return fails(kCannotOpen);
     }},
    {"ChainOf40Links",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false); !skip.empty()) return skipped(skip);
       chain_of_links(t, p.output, 40);
       return lands("real.brd");
     }},
    {"ChainOf41Links",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false); !skip.empty()) return skipped(skip);
       chain_of_links(t, p.output, 41);
       return fails(kCannotOpen);
     }},
    {"OtherHardLinkKeepsTheEarlierContent",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false); !skip.empty()) return skipped(skip);
       filesystem::create_hard_link(t.path(p.output), t.path("other.brd"));
       return lands(p.output);
     }},
    {"LongCopyName",
     [](ReplacementTest& t, const Program& p) {
       if (p.path != BRDCLONE_PATH) return skipped("the output's name is fixed");
       t.write_file(kLongName + ".brd", kBoard);
       t.write_file(kLongName + "1.brd", kEarlier);
       Plan plan = lands(kLongName + "1.brd");
       plan.replies = kLongName + ".brd\n1\n";
       plan.output = kLongName + "1.brd";
       return plan;
     }},
    {"LongCopyNameWithAWriteErrorInMidFile",
     [](ReplacementTest& t, const Program& p) {
       if (p.path != BRDCLONE_PATH) return skipped("the output's name is fixed");
       t.write_file(kLongName + ".brd", big_board());
       t.write_file(kLongName + "1.brd", kEarlier);
       Plan plan = fails(kCannotWrite, Child{.file_size_limit = 1 << 20});
       plan.replies = kLongName + ".brd\n1\n";
       plan.output = kLongName + "1.brd";
       return plan;
     }},
    {"EndlessSourceAndAWriteError",
     [](ReplacementTest& t, const Program&) {
       // A source that never ends, as a link to a zero device is: the
       // first failed write ends the run.
       if (auto skip = needs(true, true); !skip.empty()) return skipped(skip);
       filesystem::remove(t.path("board.brd"));
       if (auto skip = textio::make_device(t.path("zero"), textio::Device::kZero); !skip.empty())
         return skipped(skip);
       filesystem::create_symlink("zero", t.path("board.brd"));
       return fails(kCannotWrite, Child{.file_size_limit = 1 << 20});
     }},
    {"NoInodeLeft",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true); !skip.empty()) return skipped(skip);
       // The folder, the board and the earlier output take every inode.
       if (mount("tmpfs", t.dir().c_str(), "tmpfs", 0, "nr_inodes=3,size=1m") != 0)
         return skipped("cannot mount a tmpfs here");
       t.at_end([dir = t.dir()] { umount(dir.c_str()); });
       t.write_file("board.brd", kBoard);
       t.write_file(p.output, kEarlier);
       return fails(kCannotOpen);
     }},
    {"FullDisk",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true); !skip.empty()) return skipped(skip);
       if (p.path != BRDPATCH_PATH)
         return skipped("a copy's name follows its board's, which is on another disk");
       // A 64 KiB tmpfs: the output fills it halfway through; the board is
       // on another file system.
       const filesystem::path board = t.dir().string() + ".board";
       std::ofstream(board, std::ios::binary) << big_board();
       t.at_end([board] { filesystem::remove(board); });
       if (mount("tmpfs", t.dir().c_str(), "tmpfs", 0, "size=64k") != 0)
         return skipped("cannot mount a tmpfs here");
       t.at_end([dir = t.dir()] { umount(dir.c_str()); });
       t.write_file(p.output, kEarlier);
       Plan plan = fails(kCannotWrite);
       plan.replies = board.string() + "\n";
       return plan;
     }},
    {"OverlayOnTwoFileSystems",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true, "strace"); !skip.empty()) return skipped(skip);
       // The folder is an overlay of a folder on this disk and a tmpfs: its
       // files report their layer's device, and the folder the overlay's.
       // Still no mount point: the earlier output is replaced, so a failure
       // at the end keeps it whole.
       const filesystem::path lower = t.dir().string() + ".lower";
       const filesystem::path upper = t.dir().string() + ".upper";
       filesystem::create_directory(lower);
       filesystem::create_directory(upper);
       t.at_end([lower, upper] {
         filesystem::remove_all(lower);
         filesystem::remove_all(upper);
       });
       std::ofstream(lower / "board.brd", std::ios::binary) << kBoard;
       std::ofstream(lower / p.output, std::ios::binary) << kEarlier;
       if (mount("tmpfs", upper.c_str(), "tmpfs", 0, "size=16m") != 0)
         return skipped("cannot mount a tmpfs here");
       t.at_end([upper] { umount(upper.c_str()); });
       filesystem::create_directory(upper / "upper");
       filesystem::create_directory(upper / "work");
       const std::string options = "lowerdir=" + lower.string() + ",upperdir=" + (upper / "upper").string() +
                                   ",workdir=" + (upper / "work").string();
       if (mount("overlay", t.dir().c_str(), "overlay", 0, options.c_str()) != 0)
         return skipped("cannot mount an overlay here");
       t.at_end([dir = t.dir()] { umount(dir.c_str()); });
       return fails(kCannotWrite, traced({"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=1"}));
     }},
    {"CloseFailsInPlace",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true, "strace"); !skip.empty()) return skipped(skip);
       // A file bound over the output is written in place; a failure to
       // close it is a failure of the run, though its bytes are there.
       if (!bind_over_output(t, p)) return skipped("cannot bind-mount here");
       const int n = call_on_output(t, p, "close", true);
       t.write_file(p.output, kEarlier);
       if (n == 0) return skipped("no close to fail");
       Plan plan =
           fails(kCannotWrite,
                 traced({"-e", "trace=close", "-e", "inject=close:error=EIO:when=" + std::to_string(n)}));
       plan.lands = p.output;
       return plan;
     }},
    {"SourceFailsAtItsFirstReadInPlace",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true, "strace"); !skip.empty()) return skipped(skip);
       // The source is read before the output is opened: an output written
       // in place is not cut for a source that cannot be read at all.
       if (!bind_over_output(t, p)) return skipped("cannot bind-mount here");
       return fails(kCannotRead, traced({"-P", t.path("board.brd").string(), "-e", "trace=read", "-e",
                                         "inject=read:error=EIO:when=1"}));
     }},
    {"FileBoundOverTheOutput",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true); !skip.empty()) return skipped(skip);
       // A rename over a mount point fails; the bytes go into the bound file.
       if (!bind_over_output(t, p)) return skipped("cannot bind-mount here");
       return lands(p.output);
     }},
    {"OtherUsersFileInAStickyFolder",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true); !skip.empty()) return skipped(skip);
       // The user nobody may write root's file but not rename over it.
       filesystem::permissions(t.path(p.output), static_cast<filesystem::perms>(0666));
       Plan plan = lands(p.output, Child{.unprivileged = true});
       plan.program = t.copy_for_nobody(p.path);
       filesystem::permissions(t.dir(), static_cast<filesystem::perms>(01777));
       return plan;
     }},
    {"RootInAnotherUsersStickyFolder",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true); !skip.empty()) return skipped(skip);
       // Root may rename over any file, even another user's in that user's
       // sticky folder: the output is replaced, so its other hard link keeps
       // the earlier content.
       filesystem::create_hard_link(t.path(p.output), t.path("other.brd"));
       if (chown(t.path(p.output).c_str(), kNobody, kNobody) != 0 ||
           chown(t.dir().c_str(), kNobody, kNobody) != 0)
         return skipped("cannot give files to nobody here");
       filesystem::permissions(t.dir(), static_cast<filesystem::perms>(01777));
       return lands(p.output);
     }},
    {"ImmutableOutput",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true, "chattr"); !skip.empty()) return skipped(skip);
       // Not even root may write or replace it.
       const std::string output = t.path(p.output).string();
       if (std::system(("chattr +i '" + output + "' 2> /dev/null").c_str()) != 0)
         return skipped("no immutable files here");
       t.at_end([output] { EXPECT_EQ(std::system(("chattr -i '" + output + "'").c_str()), 0); });
       return fails(kCannotOpen);
     }},
    {"OtherUsersLinkInAStickyFolder",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, true); !skip.empty()) return skipped(skip);
       // The kernel follows no link of another user's in a sticky,
       // world-writable folder; nor does the program.
       const std::string guard = "/proc/sys/fs/protected_symlinks";
       const std::string was = textio::file_bytes(guard);
       if (was.empty() || !(std::ofstream(guard) << "1").flush()) return skipped("cannot set " + guard);
       t.at_end([guard, was] { std::ofstream(guard) << was; });
       const filesystem::path victim = t.dir().string() + ".victim";
       std::ofstream(victim) << kEarlier;
       t.at_end([victim] {
         EXPECT_EQ(textio::file_bytes(victim), kEarlier);
         filesystem::remove(victim);
       });
       filesystem::remove(t.path(p.output));
       filesystem::create_symlink(victim, t.path(p.output));
       if (lchown(t.path(p.output).c_str(), kNobody, kNobody) != 0) return skipped("cannot give a link away");
       filesystem::permissions(t.dir(), static_cast<filesystem::perms>(01777));
       return fails(kCannotOpen);
     }},
    {"LinkedOutputReplacesWhatTheLinkLeadsTo",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false); !skip.empty()) return skipped(skip);
       filesystem::create_directory(t.path("keep"));
       t.write_file("keep/real.brd", kEarlier);
       filesystem::remove(t.path(p.output));
       filesystem::create_symlink("keep/real.brd", t.path(p.output));
       return lands("keep/real.brd");
     }},
    {"DeviceBehindTheOutputIsWrittenInPlace",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false); !skip.empty()) return skipped(skip);
       if (auto skip = textio::make_device(t.path("null"), textio::Device::kNull); !skip.empty())
         return skipped(skip);
       filesystem::remove(t.path(p.output));
       filesystem::create_symlink("null", t.path(p.output));
       return Plan{};  // made, into the device: nothing in the folder changes
     }},
    {"ReadOnlyFolderWithWritableOutputIsWrittenInPlace",
     [](ReplacementTest& t, const Program& p) {
       if (auto skip = needs(true, false); !skip.empty()) return skipped(skip);
       // Run as an unprivileged user, from a copy of the program that user
       // may run, in a folder that user may not write.
       Plan plan = lands(p.output, Child{.unprivileged = true});
       plan.program = t.copy_for_nobody(p.path);
       filesystem::permissions(t.path(p.output), static_cast<filesystem::perms>(0666));
       filesystem::permissions(t.dir(), static_cast<filesystem::perms>(0555));
       t.at_end([dir = t.dir()] {
         filesystem::permissions(dir, filesystem::perms::owner_all, filesystem::perm_options::add);
       });
       return plan;
     }},
};

// A test of each program in turn, named for it.
class EachProgram : public ReplacementTest, public ::testing::WithParamInterface<Program> {};

INSTANTIATE_TEST_SUITE_P(BothPrograms, EachProgram, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

class SituationTest : public ReplacementTest,
                      public ::testing::WithParamInterface<std::tuple<Program, Situation>> {};

TEST_P(SituationTest, LeavesTheFolderAsItShould) {
  const auto& [program, situation] = GetParam();
  write_board_and_earlier(program);
  const Plan plan = situation.arrange(*this, program);
  if (!plan.skip.empty()) GTEST_SKIP() << plan.skip;
  const std::map<std::string, std::string> before = snapshot();

  const Outcome result = run(plan.program.empty() ? program.path : plan.program,
                             plan.replies.empty() ? program.replies("board.brd") : plan.replies,
                             Stdin::kReplies, Stdout::kCaptured, plan.child);
  std::string prompts = program.prompts(program.output);
  std::string console = program.console();
  if (!plan.output.empty()) {
    prompts.replace(prompts.find(program.output), program.output.size(), plan.output);
    console.replace(console.find(program.output), program.output.size(), plan.output);
  }
  std::map<std::string, std::string> expected = before;
  if (!plan.message.empty()) {
    EXPECT_EQ(result.console, prompts + plan.message);
    EXPECT_EQ(result.status, 1);
  } else {
    EXPECT_EQ(result.console, console);
    EXPECT_EQ(result.status, 0);
  }
  if (!plan.lands.empty()) expected[plan.lands] = made_by(program);
  EXPECT_EQ(snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SituationTest,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kSituations)),
                         [](const ::testing::TestParamInfo<SituationTest::ParamType>& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

TEST_P(EachProgram, FileSizeLimitKeepsTheEarlierOutput) {
  // A board of 2 MiB, and a file size limit of 1 MiB: halfway through the
  // output a write fails with EFBIG, or SIGXFSZ at its default action ends
  // the run.
  const Program& program = GetParam();
  const std::string board = big_board();
  for (const bool signal : {false, true}) {
    if (signal && testing_windows_build()) continue;  // POSIX signals
    SCOPED_TRACE(program.path + (signal ? ", SIGXFSZ" : ", EFBIG"));
    write_file("board.brd", board);
    write_file(program.output, kEarlier);
    const Files before = files();
    const Outcome result = run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
                               Child{.file_size_limit = 1 << 20, .file_size_signal = signal});
    if (signal) {
      EXPECT_EQ(result.signal, SIGXFSZ);
    } else {
      EXPECT_EQ(result.console, program.prompts(program.output) + kCannotWrite);
      EXPECT_EQ(result.status, 1);
    }
    EXPECT_EQ(read_file(program.output), kEarlier);
    EXPECT_EQ(files(), before);
    filesystem::remove(path(program.output));
  }
}

// Where a WaitingRun's source is, what it is told, and what it writes,
// where not the program's own.
struct Waiting {
  std::string source = "board.brd";
  std::string replies{};
  std::string output{};  // the file beside which the hidden one is written
};

// A run whose source is a FIFO with a writer that stays: the run has read its
// first block, opened its output and waits for more, until finish_source().
class WaitingRun {
 public:
  WaitingRun(ReplacementTest& test, const Program& program, const Child& child, const Waiting& waiting = {})
      : test_(test) {
    const std::string fifo_path = test.path(waiting.source);
    EXPECT_EQ(mkfifo(fifo_path.c_str(), 0600), 0);
    writer_ = std::thread([this, fifo = fifo_path, finished = done_.get_future()]() mutable {
      // Without waiting in open(): a run that ends before it opens the FIFO
      // must not hold the writer for ever.
      int fd = -1;
      while (!stop_ && (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (fd < 0) return;
      fcntl(fd, F_SETFL, 0);
      const std::string text(std::size_t{600} * 1024, 'a');
      if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && finished.get()) {
        wrote_end_ = write(fd, "^", 1) == 1;
      }
      close(fd);
    });
    running_ =
        test.start(program.path, waiting.replies.empty() ? program.replies("board.brd") : waiting.replies,
                   Stdin::kReplies, Stdout::kCaptured, child);
    const std::string& output = waiting.output.empty() ? program.output : waiting.output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!test.temp_file_present(output) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(test.temp_file_present(output)) << "the run never opened its output";
  }
  ~WaitingRun() {
    if (writer_.joinable()) finish_source(false);
  }
  WaitingRun(const WaitingRun&) = delete;
  WaitingRun& operator=(const WaitingRun&) = delete;

  int pid() const { return running_.pid; }
  // Ends the source with the marker, or (`marker` false) leaves it as it is,
  // then waits for the end of the run.
  Outcome finish_source(bool marker) {
    if (!marker) stop_ = true;
    done_.set_value(marker);
    Outcome result = test_.finish(running_);
    writer_.join();
    EXPECT_EQ(wrote_end_, marker);
    return result;
  }

 private:
  ReplacementTest& test_;
  std::promise<bool> done_;
  std::atomic<bool> stop_{false};
  std::thread writer_;
  Running running_;
  bool wrote_end_ = false;
};

TEST_P(EachProgram, EverySignalThatEndsTheRunKeepsTheEarlierOutput) {
  const Program& program = GetParam();
  if (testing_windows_build()) GTEST_SKIP() << "POSIX signals";
  signal(SIGPIPE, SIG_IGN);
  for (const int sig : kEndingSignals) {
    // qemu-user keeps the last two real-time signals for itself: they
    // never reach the program it runs.
    if (testing_under_emulator() && sig >= SIGRTMAX - 1) continue;
    SCOPED_TRACE("signal " + std::to_string(sig));
    write_file(program.output, kEarlier);
    Outcome result;
    Files before;
    {
      WaitingRun run(*this, program, {});
      before = files();
      before.erase(std::remove_if(before.begin(), before.end(),
                                  [&](const std::string& name) { return name[0] == '.'; }),
                   before.end());
      kill(run.pid(), sig);
      result = run.finish_source(false);
    }
    EXPECT_EQ(result.signal, sig);
    EXPECT_EQ(read_file(program.output), kEarlier);
    EXPECT_EQ(files(), before);
    clear();
  }
}

TEST_P(EachProgram, SignalRemovesTheHiddenFileInTheOutputsFolder) {
  // The output is in another folder than the run's: brdclone's copy of
  // sub/b.brd, and brdpatch's generated.brd as a link into sub/. The hidden
  // file there goes when a signal ends the run.
  const Program& program = GetParam();
  if (testing_windows_build()) GTEST_SKIP() << "POSIX signals";
  signal(SIGPIPE, SIG_IGN);
  filesystem::create_directory(path("sub"));
  const bool clone = program.name == "brdclone";
  const std::string output = clone ? "sub/b1.brd" : "sub/real.brd";
  write_file(output, kEarlier);
  if (!clone) filesystem::create_symlink("sub/real.brd", path(program.output));
  Outcome result;
  {
    WaitingRun run(
        *this, program, {},
        {.source = "sub/b.brd", .replies = clone ? "sub/b.brd\n1\n" : "sub/b.brd\n", .output = output});
    kill(run.pid(), SIGTERM);
    result = run.finish_source(false);
  }
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(read_file(output), kEarlier);
  EXPECT_EQ(files("sub"), (Files{"b.brd", filesystem::path(output).filename().string()}));
}

TEST_P(EachProgram, HangupIgnoredAtTheStartStaysIgnored) {
  const Program& program = GetParam();
  if (testing_windows_build()) GTEST_SKIP() << "POSIX signals";
  signal(SIGPIPE, SIG_IGN);
  write_file(program.output, kEarlier);
  Outcome result;
  {
    WaitingRun run(*this, program, Child{.ignored = {SIGHUP}});
    kill(run.pid(), SIGHUP);
    result = run.finish_source(true);
  }
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.console, program.console());
  EXPECT_EQ(read_file(program.output), std::string(std::size_t{600} * 1024, 'a') + "^");
  EXPECT_EQ(files(), (Files{"board.brd", program.output}));
  filesystem::remove(path("board.brd"));
  filesystem::remove(path(program.output));
}

TEST_P(EachProgram, Modes) {
  const Program& program = GetParam();
  if (testing_windows_build()) GTEST_SKIP() << "POSIX permission bits";
  struct Case {
    int umask;
    int earlier;  // the mode of the earlier output; 0 for none
    filesystem::perms expected;
  };
  const Case cases[] = {
      {022, 0640, static_cast<filesystem::perms>(0640)},  // a replaced file keeps its mode
      {077, 0664, static_cast<filesystem::perms>(0664)},
      {022, 04755,
       static_cast<filesystem::perms>(04755)},  // and its set-user-ID, set-group-ID and sticky bits
      {022, 02750, static_cast<filesystem::perms>(02750)},
      {022, 01644, static_cast<filesystem::perms>(01644)},
      {022, 0, static_cast<filesystem::perms>(0644)},  // a new one gets what a create gives
      {077, 0, static_cast<filesystem::perms>(0600)},
  };
  // A write by a user other than root clears the set-user-ID and set-group-ID
  // bits: run as the user nobody too, on that user's own file.
  for (const bool unprivileged : {false, true}) {
    if (unprivileged && geteuid() != 0) continue;  // the run as self is unprivileged already
    const std::string runs = unprivileged ? copy_for_nobody(program.path) : program.path;
    if (unprivileged) filesystem::permissions(dir(), static_cast<filesystem::perms>(0777));
    for (const Case& c : cases) {
      SCOPED_TRACE(program.path + ", umask " + std::to_string(c.umask) + ", earlier " +
                   std::to_string(c.earlier) + (unprivileged ? ", as nobody" : ""));
      write_file("board.brd", kBoard);
      if (c.earlier != 0) {
        write_file(program.output, kEarlier);
        if (unprivileged) {
          ASSERT_EQ(chown(path(program.output).c_str(), kNobody, kNobody), 0);
        }
        filesystem::permissions(path(program.output), static_cast<filesystem::perms>(c.earlier));
      }
      const Outcome result = run(runs, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
                                 Child{.umask = c.umask, .unprivileged = unprivileged});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(read_file(program.output), made_by(program));
      EXPECT_EQ(filesystem::status(path(program.output)).permissions(), c.expected);
      filesystem::remove(path(program.output));
    }
  }
}

TEST_P(EachProgram, AclAndExtendedAttributesAreKept) {
  const Program& program = GetParam();
  if (auto skip = needs(true, false, "setfacl"); !skip.empty()) GTEST_SKIP() << skip;
  write_board_and_earlier(program);
  const std::string output = path(program.output).string();
  filesystem::permissions(output, static_cast<filesystem::perms>(0640));
  ASSERT_TRUE(set_acl(output, kEarlierAcl));
  if (setxattr(output.c_str(), "user.note", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
  const std::string acl = output_of("getfacl -cp '" + output + "'");
  ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
  const filesystem::perms mode = filesystem::status(output).permissions();

  const Outcome result = run(program.path, program.replies("board.brd"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(program.output), made_by(program));
  EXPECT_EQ(output_of("getfacl -cp '" + output + "'"), acl);
  EXPECT_EQ(filesystem::status(output).permissions(), mode);
  char note[16] = {};
  EXPECT_EQ(getxattr(output.c_str(), "user.note", note, sizeof note), 4);
  EXPECT_EQ(std::string(note), "kept");
}

TEST_P(EachProgram, LinkedFileKeepsItsOwnAttributesNotThoseOfItsNamesake) {
  // The output leads to sub/real.brd, and a file real.brd in the run's own
  // folder has other extended attributes: the file replaced keeps its own.
  const Program& program = GetParam();
  if (auto skip = needs(true, false); !skip.empty()) GTEST_SKIP() << skip;
  const auto note_of = [](const filesystem::path& file) {
    char note[16] = {};
    const ssize_t n = getxattr(file.c_str(), "user.note", note, sizeof note);
    return n < 0 ? std::string() : std::string(note, static_cast<std::size_t>(n));
  };
  write_file("board.brd", kBoard);
  filesystem::create_directory(path("sub"));
  write_file("sub/real.brd", kEarlier);
  write_file("real.brd", "a namesake");
  if (setxattr(path("sub/real.brd").c_str(), "user.note", "own", 3, 0) != 0 ||
      setxattr(path("real.brd").c_str(), "user.note", "namesake", 8, 0) != 0)
    GTEST_SKIP() << "no user attributes here";
  filesystem::remove(path(program.output));
  filesystem::create_symlink("sub/real.brd", path(program.output));
  const Outcome result = run(program.path, program.replies("board.brd"));
  EXPECT_EQ(result.status, 0) << result.reasons;
  EXPECT_EQ(read_file("sub/real.brd"), made_by(program));
  EXPECT_EQ(note_of(path("sub/real.brd")), "own");
  EXPECT_EQ(read_file("real.brd"), "a namesake");
  clear();
  filesystem::remove_all(path("sub"));
}

TEST_P(EachProgram, AclThatCannotBeKeptGrantsNoMoreAndSaysSo) {
  const Program& program = GetParam();
  if (auto skip = needs(true, false, "setfacl"); !skip.empty()) GTEST_SKIP() << skip;
  if (!have("strace")) GTEST_SKIP() << "needs strace";
  // As on a file system that takes no ACL, where every attribute is
  // refused; and where the earlier file's attributes cannot be listed or
  // read (through its descriptor), so that its ACL is not known.
  const struct {
    const char* call;
    int error;
  } faults[] = {{"fsetxattr", EOPNOTSUPP}, {"flistxattr", EIO}, {"fgetxattr", EIO}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(program.path + ", " + fault.call);
    write_board_and_earlier(program);
    const std::string output = path(program.output).string();
    filesystem::permissions(output, static_cast<filesystem::perms>(0640));
    ASSERT_TRUE(set_acl(output, kEarlierAcl));
    ASSERT_EQ(filesystem::status(output).permissions(), static_cast<filesystem::perms>(0660));

    const std::string call = fault.call;
    const Outcome result = run(
        program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
        traced({"-e", "trace=" + call, "-e", "inject=" + call + ":error=" + std::to_string(fault.error)}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.console, program.console());
    EXPECT_EQ(read_file(program.output), made_by(program));
    // Without the ACL, the group gets what its own entry gave it, or, where
    // that is not known, nothing: here nothing either way.
    EXPECT_EQ(filesystem::status(output).permissions(), static_cast<filesystem::perms>(0600));
    EXPECT_EQ(output_of("getfacl -cp '" + output + "'").find("nobody"), std::string::npos);
    EXPECT_EQ(result.reasons, program.name + ": " + program.output +
                                  ": ACL and extended attributes not kept: " + std::strerror(fault.error) +
                                  "\n");
    clear();
  }
}

TEST_P(EachProgram, NewFileUnderADefaultAclGetsWhatACreateGives) {
  const Program& program = GetParam();
  if (auto skip = needs(true, false, "setfacl"); !skip.empty()) GTEST_SKIP() << skip;
  ASSERT_TRUE(set_acl(dir().string(), kFolderAcl, true));
  // What a plain create makes in the folder.
  const int plain = open(path("plain.brd").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(plain, 0);
  close(plain);
  const std::string created = output_of("getfacl -cp '" + path("plain.brd").string() + "'");
  ASSERT_NE(created.find("mask::rw-"), std::string::npos) << created;
  write_file("board.brd", kBoard);
  const Outcome result = run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
                             Child{.umask = 077});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(output_of("getfacl -cp '" + path(program.output).string() + "'"), created);
  EXPECT_EQ(filesystem::status(path(program.output)).permissions(),
            filesystem::status(path("plain.brd")).permissions());
  filesystem::remove(path(program.output));
}

TEST_P(EachProgram, FolderIsSyncedAfterTheRename) {
  const Program& program = GetParam();
  if (auto skip = needs_own_calls(); !skip.empty()) GTEST_SKIP() << skip;
  const filesystem::path log = dir().string() + ".strace";
  at_end([log] { filesystem::remove(log); });
  write_board_and_earlier(program);
  Child child;
  child.wrapper = {"strace", "-qq", "-o", log.string(), "-e", "trace=rename,renameat,renameat2,openat,fsync"};
  EXPECT_EQ(run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured, child).status,
            0);
  // The hidden file renamed in its folder, and after the rename that folder
  // synced: by the descriptor that the rename took, or, where it took the
  // current folder (AT_FDCWD), by one of the current folder opened.
  const StraceLog traced(log);
  const std::regex rename("^rename[a-z0-9]*\\(([^,]+), \"[^\"]*\", \\1, \"" + program.output + "\"\\) = 0$");
  const std::regex opened("^openat\\((.*)\\) = ([0-9]+)$");
  const std::regex current("^AT_FDCWD, \"\\.\", O_RDONLY.*O_DIRECTORY");
  const std::regex sync("^fsync\\(([0-9]+)\\) += 0$");
  std::string folder;                          // the rename's
  std::map<std::string, bool> current_folder;  // whether each descriptor is, as last opened
  bool synced = false;
  for (const std::string& line : traced.lines) {
    std::smatch match;
    if (folder.empty() && std::regex_search(line, match, rename)) folder = match[1];
    if (std::regex_search(line, match, opened))
      current_folder[match[2]] = std::regex_search(match[1].str(), current);
    if (!folder.empty() && std::regex_search(line, match, sync))
      synced = synced || match[1] == folder || (folder == "AT_FDCWD" && current_folder[match[1]]);
  }
  EXPECT_FALSE(folder.empty());
  EXPECT_TRUE(synced);
}

TEST_P(EachProgram, AppendOnlyFolderKeepsTheHiddenFileAndSaysSo) {
  // A folder that takes new files only: the result can neither take the
  // earlier file's place nor be removed, after a failed commit or after a
  // discard (a board without its end marker); the earlier file stays, and
  // the reason says that the hidden file was left.
  const Program& program = GetParam();
  if (auto skip = needs(true, true, "chattr"); !skip.empty()) GTEST_SKIP() << skip;
  const std::string folder = dir().string();
  const std::string left =
      std::string(": the hidden file could not be removed: ") + std::strerror(EPERM) + "\n";
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(program.path + (commit ? ", a failed commit" : ", a discard"));
    write_file("board.brd", commit ? kBoard : std::string("no end marker"));
    write_file(program.output, kEarlier);
    if (std::system(("chattr +a '" + folder + "' 2> /dev/null").c_str()) != 0)
      GTEST_SKIP() << "no chattr +a here";
    const Outcome result = run(program.path, program.replies("board.brd"));
    EXPECT_EQ(std::system(("chattr -a '" + folder + "'").c_str()), 0);
    // (brdclone has no end marker to miss: its commit fails either way.)
    std::string said = program.name;
    said.append(": ").append(program.output).append(left);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.reasons.find(said), std::string::npos) << result.reasons;
    EXPECT_EQ(read_file(program.output), kEarlier);
    EXPECT_TRUE(temp_file_present(program.output));
    clear();
  }
}

TEST_P(EachProgram, DialogueThatFailsWhileTheOutputIsInPlaceCutsNothing) {
  // The output bound over, so written in place, and standard output
  // failing at brdpatch's prompt or at brdclone's copy name, both written
  // before the output is opened: the earlier bytes stay.
  const Program& program = GetParam();
  if (auto skip = needs(true, true, "strace"); !skip.empty()) GTEST_SKIP() << skip;
  write_board_and_earlier(program);
  if (!bind_over_output(*this, program)) GTEST_SKIP() << "cannot bind-mount here";
  // The dialogue goes to a file of its own, whose Nth write fails: the
  // prompt, or the copy name after the two prompts.
  const std::string dialogue = dir().string() + ".dialogue";
  at_end([dialogue] { filesystem::remove(dialogue); });
  const bool clone = program.name == "brdclone";
  Child child = traced({"-P", dialogue, "-e", "trace=write", "-e",
                        std::string("inject=write:error=ENOSPC:when=") + (clone ? "3" : "1")});
  child.output_file = dialogue;
  const Outcome result =
      run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured, child);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.reasons, program.name + ": write error: " + std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(read_file(program.output), kEarlier);
  umount(path(program.output).c_str());
}

TEST_P(EachProgram, EndingSignalAtEachSystemCallLeavesNoHiddenFile) {
  // SIGTERM at each system call of a run in turn, as strace delivers it
  // (at the Nth call of each kind that a trial run made): whenever it comes,
  // the earlier output is whole or the finished one has taken its place, and
  // no hidden file is left. The signal ends the run wherever it comes
  // between the exec that starts the program and the exit that ends it: one
  // that comes while the handler is held ends it once the handler is free.
  const Program& program = GetParam();
  if (auto skip = needs_own_calls(); !skip.empty()) GTEST_SKIP() << skip;
  write_board_and_earlier(program);
  const auto calls = calls_of_a_run(program.path, program.replies("board.brd"));
  ASSERT_GT(calls.size(), 10U);
  for (const auto& [call, nth] : calls) {
    SCOPED_TRACE(call + " " + std::to_string(nth));
    write_file(program.output, kEarlier);
    const Outcome result =
        run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
            traced({"-e", "inject=" + call + ":signal=SIGTERM:when=" + std::to_string(nth)}));
    if (!outside_the_run(call)) {
      EXPECT_EQ(result.signal, SIGTERM);
    }
    const std::string output = read_file(program.output);
    EXPECT_TRUE(output == kEarlier || output == made_by(program)) << testing::PrintToString(output);
    EXPECT_EQ(files(), (Files{"board.brd", program.output})) << result.reasons;
  }
}

TEST_F(ReplacementTest, EndingSignalAtEachSystemCallOfSeveralCopies) {
  // As above, for three copies written in one reading of the board: each
  // copy is its earlier file or whole, a whole one's name was shown before
  // it took its place, no hidden file is left, and the signal ends the run.
  if (auto skip = needs_own_calls(); !skip.empty()) GTEST_SKIP() << skip;
  const std::string copies[] = {"board3.brd", "board2.brd", "board1.brd"};
  const auto write_earlier = [&] {
    write_file("board.brd", kBoard);
    for (const std::string& copy : copies) write_file(copy, kEarlier);
  };
  write_earlier();
  const auto calls = calls_of_a_run(BRDCLONE_PATH, "board.brd\n3\n");
  ASSERT_GT(calls.size(), 10U);
  for (const auto& [call, nth] : calls) {
    SCOPED_TRACE(call + " " + std::to_string(nth));
    write_earlier();
    const Outcome result =
        run(BRDCLONE_PATH, "board.brd\n3\n", Stdin::kReplies, Stdout::kCaptured,
            traced({"-e", "inject=" + call + ":signal=SIGTERM:when=" + std::to_string(nth)}));
    if (!outside_the_run(call)) {
      EXPECT_EQ(result.signal, SIGTERM);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string copy = read_file(copies[i]);
      const std::string whole = "T1 1 2 3 4 5 6 N-" + std::to_string(3 - i) + "X^\r\n";
      EXPECT_TRUE(copy == kEarlier || copy == whole) << copies[i] << ": " << testing::PrintToString(copy);
      if (copy == whole) {
        EXPECT_NE(result.console.find(copies[i] + "\n"), std::string::npos) << copies[i];
      }
    }
    EXPECT_EQ(files(), (Files{"board.brd", "board1.brd", "board2.brd", "board3.brd"})) << result.reasons;
  }
}

TEST_P(EachProgram, FolderThatCannotBeSyncedIsToldAndFailsTheRun) {
  // The second fsync of a run is the folder's, after the rename: the result
  // stays in place, but its name may not outlive a crash, so the run says so
  // and ends with status 1, as no success.
  const Program& program = GetParam();
  if (auto skip = needs(true, false, "strace"); !skip.empty()) GTEST_SKIP() << skip;
  write_board_and_earlier(program);
  const Outcome result = run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
                             traced({"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"}));
  EXPECT_EQ(result.status, 1);
  // brdpatch shows no "done"; brdclone has shown the copy's name.
  EXPECT_EQ(result.console, program.prompts(program.output));
  EXPECT_EQ(result.reasons, program.name + ": " + program.output +
                                ": replaced, but its folder could not be synced: " + std::strerror(EIO) +
                                "\n");
  EXPECT_EQ(read_file(program.output), made_by(program));
  EXPECT_EQ(files(), (Files{"board.brd", program.output}));
}

// A chain of `depth` folders below `at`, each named `part`, made and opened
// one at a time: the whole path may be too long for any call that takes it.
class DeepFolder {
 public:
  DeepFolder(const filesystem::path& at, const std::string& part, int depth) : part_(part) {
    folders_.push_back(open(at.c_str(), O_RDONLY | O_DIRECTORY));
    for (int i = 0; i < depth; ++i) {
      EXPECT_EQ(mkdirat(folders_.back(), part.c_str(), 0755), 0);
      folders_.push_back(openat(folders_.back(), part.c_str(), O_RDONLY | O_DIRECTORY));
      EXPECT_GE(folders_.back(), 0);
    }
  }
  ~DeepFolder() {
    clear();
    for (std::size_t i = folders_.size() - 1; i > 0; --i) {
      close(folders_[i]);
      unlinkat(folders_[i - 1], part_.c_str(), AT_REMOVEDIR);
    }
    close(folders_[0]);
  }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  // The open folder `level` folders below the top one (0).
  int at(int level) const { return folders_[static_cast<std::size_t>(level)]; }

  void write(const std::string& name, const std::string& bytes) {
    const int fd = openat(folders_.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  std::string read(const std::string& name) const {
    std::string bytes;
    const int fd = openat(folders_.back(), name.c_str(), O_RDONLY);
    if (fd < 0) return "(none)";
    char chunk[4096];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
      bytes.append(chunk, static_cast<std::size_t>(n));
    close(fd);
    return bytes;
  }
  // Removes every file of the deepest folder.
  void clear() {
    for (const std::string& name : names()) unlinkat(folders_.back(), name.c_str(), 0);
  }
  // The names in the deepest folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    const int fd = dup(folders_.back());
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) return names;
    rewinddir(dir);  // the descriptor shares its place with the folder's own
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string part_;
  std::vector<int> folders_;
};

TEST_F(ReplacementTest, CopyPathJustUnderPathMax) {
  if (testing_windows_build()) GTEST_SKIP() << "POSIX paths";
  // Copy names of 4088 to 4095 bytes, the longest a path may be, in a chain
  // of folders below the run's: the hidden file beside each is made, written
  // and renamed within its folder.
  const std::string part(250, 'd');
  constexpr int kDepth = 16;
  DeepFolder deep(dir(), part, kDepth);
  std::string folders;
  for (int i = 0; i < kDepth; ++i) folders += part + "/";
  for (std::size_t copy_length = PATH_MAX - 8; copy_length < PATH_MAX; ++copy_length) {
    const std::string stem(copy_length - folders.size() - std::string("1.brd").size(), 'b');
    SCOPED_TRACE(copy_length);
    deep.write(stem + ".brd", kBoard);
    deep.write(stem + "1.brd", kEarlier);
    const std::string copy = folders + stem + "1.brd";
    ASSERT_EQ(copy.size(), copy_length);
    const Outcome result = run(BRDCLONE_PATH, folders + stem + ".brd\n1\n");
    EXPECT_EQ(result.console, kBrdclonePrompts + copy + "\n");
    EXPECT_EQ(result.reasons, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(deep.read(stem + "1.brd"), "T1 1 2 3 4 5 6 N-1X^\r\n");
    EXPECT_EQ(deep.names(), (Files{stem + ".brd", stem + "1.brd"}));
    deep.clear();
  }
}

TEST_P(EachProgram, ChainOfLinksLongerThanAnyPathIsFollowed) {
  // 21 nested folders of 200-byte names, and a relative link in each to a
  // link in the next: the kernel follows them, though their joined text
  // passes PATH_MAX, and so must the run.
  if (testing_windows_build()) GTEST_SKIP() << "POSIX paths";
  constexpr int kDepth = 21;
  const std::string part(200, 'd');
  static_assert(kDepth * 201 > PATH_MAX);
  DeepFolder deep(dir(), part, kDepth);
  for (int i = 1; i < kDepth; ++i) ASSERT_EQ(symlinkat((part + "/link").c_str(), deep.at(i), "link"), 0);
  // With /proc, and (as root, in a mount namespace of the run's own)
  // without it, so that no path through an open folder is there either.
  Child without_proc{.wrapper = {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                                 "mount -t tmpfs none /proc && exec \"$0\" \"$@\""}};
  // The namespace's mounts are its own (private), so that the tmpfs never
  // hides the machine's /proc; where they cannot be made so (a chroot whose
  // root is no mount point), the rows are left out.
  bool can_hide_proc = needs(true, true, "unshare").empty() && !testing_under_emulator() &&
                       std::system(
                           "unshare --mount --propagation private sh -c 'mount -t tmpfs none /proc' "
                           "> /dev/null 2>&1") == 0;
#if defined(__SANITIZE_ADDRESS__)
  can_hide_proc = false;  // the sanitizers' runtime reads /proc
#endif
  const Program& program = GetParam();
  for (const bool proc : {true, false}) {
    SCOPED_TRACE(proc ? "with /proc" : "without /proc");
    if (!proc && !can_hide_proc) continue;
    write_file("board.brd", kBoard);
    deep.write("real.brd", kEarlier);
    ASSERT_EQ(symlinkat("real.brd", deep.at(kDepth), "link"), 0);
    filesystem::create_symlink(part + "/link", path(program.output));
    // The file at the chain's end keeps its own mode and attributes, not
    // those of a file of its name in the run's folder, though its path is
    // too long for any call that takes one.
    ASSERT_EQ(fchmodat(deep.at(kDepth), "real.brd", 0640, 0), 0);
    write_file("real.brd", "a namesake");
    const auto note = [&](int folder, const char* name, const char* value) {
      const int fd = openat(folder, name, O_RDONLY);
      const bool set = fd >= 0 && fsetxattr(fd, "user.note", value, std::strlen(value), 0) == 0;
      if (fd >= 0) close(fd);
      return set;
    };
    const bool noted =
        note(deep.at(kDepth), "real.brd", "own") && note(AT_FDCWD, path("real.brd").c_str(), "namesake");
    const Outcome result = run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
                               proc ? Child{} : without_proc);
    EXPECT_EQ(result.console, program.console()) << result.reasons;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(deep.read("real.brd"), made_by(program));
    EXPECT_EQ(deep.names(), (Files{"link", "real.brd"}));
    EXPECT_TRUE(filesystem::is_symlink(path(program.output)));
    struct stat replaced {};
    ASSERT_EQ(fstatat(deep.at(kDepth), "real.brd", &replaced, 0), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640U);
    if (noted) {
      char value[16] = {};
      const int fd = openat(deep.at(kDepth), "real.brd", O_RDONLY);
      ASSERT_GE(fd, 0);
      const ssize_t n = fgetxattr(fd, "user.note", value, sizeof value);
      close(fd);
      EXPECT_EQ(std::string(value, n < 0 ? 0 : static_cast<std::size_t>(n)), "own");
    }
    filesystem::remove(path(program.output));
    filesystem::remove(path("real.brd"));
    deep.clear();
  }
  for (int i = 1; i < kDepth; ++i) unlinkat(deep.at(i), "link", 0);
}

TEST_P(EachProgram, OwnerAndGroupAreKept) {
  const Program& program = GetParam();
  if (auto skip = needs(true, true); !skip.empty()) GTEST_SKIP() << skip;
  write_board_and_earlier(program);
  ASSERT_EQ(chown(path(program.output).c_str(), kNobody, kNobody), 0);
  const Outcome result = run(program.path, program.replies("board.brd"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.reasons, "");
  struct stat replaced {};
  ASSERT_EQ(stat(path(program.output).c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_uid, kNobody);
  EXPECT_EQ(replaced.st_gid, kNobody);
  EXPECT_EQ(read_file(program.output), made_by(program));
}

TEST_P(EachProgram, RunAsNobodyKeepsWhatItMay) {
  // Root's files, replaced by the user nobody: in a folder that nobody may
  // search and write but not read, and where nobody may give the file its
  // group but not its owner, which the reason then says; a set-user-ID file
  // then loses its set-ID bits, which nobody's own keeps.
  const Program& program = GetParam();
  if (auto skip = needs(true, true); !skip.empty()) GTEST_SKIP() << skip;
  constexpr unsigned kUsers = 100;
  struct Case {
    const char* name;
    unsigned folder_mode;
    unsigned mode;  // of the earlier file
    unsigned earlier_gid;
    std::vector<unsigned> groups;  // nobody's
    unsigned gid;                  // of the replaced file
    bool not_kept;                 // the owner could not be given
    unsigned replaced_mode = mode;
  };
  const Case cases[] = {
      {"SearchOnlyFolder", 0333, 0644, kNobody, {}, kNobody, false},
      {"GroupKept", 0777, 0664, kUsers, {kUsers}, kUsers, true},
      {"NeitherKept", 0777, 0666, 0, {}, kNobody, true},
      {"SetUserIdOfAnotherUser", 0777, 06777, kUsers, {kUsers}, kUsers, true, 0777},
      {"OwnSetUserIdKept", 0777, 04755, kNobody, {}, kNobody, false},
  };
  const std::string board = path("board.brd");
  for (const Case& c : cases) {
    SCOPED_TRACE(program.path + ", " + c.name);
    filesystem::permissions(dir(), filesystem::perms::owner_all, filesystem::perm_options::add);
    clear();
    const std::string copy = copy_for_nobody(program.path);
    write_board_and_earlier(program);
    const unsigned earlier_uid = c.not_kept ? 0 : kNobody;
    ASSERT_EQ(chown(path(program.output).c_str(), earlier_uid, c.earlier_gid), 0);
    // After chown(), which drops the set-ID bits.
    filesystem::permissions(path(program.output), static_cast<filesystem::perms>(c.mode));
    filesystem::permissions(dir(), static_cast<filesystem::perms>(c.folder_mode));
    const Outcome result = run(copy, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
                               Child{.unprivileged = true, .groups = c.groups});
    EXPECT_EQ(result.console, program.console());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.reasons, c.not_kept ? program.name + ": " + program.output +
                                               ": owner not kept: " + std::strerror(EPERM) + "\n"
                                         : "");
    struct stat replaced {};
    ASSERT_EQ(stat(path(program.output).c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_uid, kNobody);
    EXPECT_EQ(replaced.st_gid, c.gid);
    EXPECT_EQ(replaced.st_mode & 07777, c.replaced_mode);
    EXPECT_EQ(read_file(program.output), made_by(program));
  }

  filesystem::permissions(dir(), filesystem::perms::owner_all, filesystem::perm_options::add);
}

TEST_P(EachProgram, OutputSwappedBetweenTwoLooksIsLookedAtAgain) {
  // The output leads to nobody's 0666 file at the run's first look, and to
  // root's 0600 file by the time the run walks its links (held up there by
  // strace): the file replaced must keep its own owner and mode, root's
  // 0600, not take those of the file first seen.
  const Program& program = GetParam();
  if (auto skip = needs_own_calls(true); !skip.empty()) GTEST_SKIP() << skip;
  write_file("board.brd", kBoard);
  write_file("open.brd", kEarlier);
  filesystem::permissions(path("open.brd"), static_cast<filesystem::perms>(0666));
  ASSERT_EQ(chown(path("open.brd").c_str(), kNobody, kNobody), 0);
  write_file("mine.brd", kEarlier);
  filesystem::permissions(path("mine.brd"), static_cast<filesystem::perms>(0600));
  filesystem::remove(path(program.output));
  filesystem::create_symlink("open.brd", path(program.output));
  const Running running =
      start(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
            traced({"-e", "trace=readlinkat", "-e", "inject=readlinkat:delay_enter=1000000:when=1"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  filesystem::create_symlink("mine.brd", path("swap"));
  filesystem::rename(path("swap"), path(program.output));
  const Outcome result = finish(running);
  EXPECT_EQ(result.status, 0) << result.reasons;
  EXPECT_EQ(read_file("mine.brd"), made_by(program));
  EXPECT_EQ(read_file("open.brd"), kEarlier);
  struct stat mine {};
  ASSERT_EQ(stat(path("mine.brd").c_str(), &mine), 0);
  EXPECT_EQ(mine.st_uid, 0U);
  EXPECT_EQ(mine.st_mode & 07777, 0600U);
}

TEST_P(EachProgram, OutputRemovedBetweenTwoLooksIsMadeAnew) {
  // The output, a link, is there at the run's first look and gone by the
  // time the run walks it (held up there by strace): the run looks again and
  // makes the output, rather than refusing, and leaves alone the file that
  // the link led to.
  const Program& program = GetParam();
  if (auto skip = needs_own_calls(); !skip.empty()) GTEST_SKIP() << skip;
  write_file("board.brd", kBoard);
  write_file("linked.brd", kEarlier);
  filesystem::create_symlink("linked.brd", path(program.output));
  const Running running =
      start(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured,
            traced({"-e", "trace=readlinkat", "-e", "inject=readlinkat:delay_enter=1000000:when=1"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  filesystem::remove(path(program.output));
  const Outcome result = finish(running);
  EXPECT_EQ(result.status, 0) << result.reasons;
  EXPECT_EQ(result.console, program.console());
  EXPECT_FALSE(filesystem::is_symlink(path(program.output)));
  EXPECT_EQ(read_file(program.output), made_by(program));
  EXPECT_EQ(read_file("linked.brd"), kEarlier);
  EXPECT_EQ(files(), (Files{"board.brd", program.output, "linked.brd"}));
}

TEST_P(EachProgram, OwnerAndModeAreGivenBeforeTheBytesAreSynced) {
  // So that the disk never holds the new bytes under the hidden file's
  // own owner and mode: fchown() and fchmod() come before its fsync(). The
  // earlier file is another user's where the test may make it so: the new
  // file, the run's own, then needs its owner given.
  const Program& program = GetParam();
  if (auto skip = needs_own_calls(); !skip.empty()) GTEST_SKIP() << skip;
  const filesystem::path log = dir().string() + ".strace";
  write_board_and_earlier(program);
  const bool another_users = geteuid() == 0 && chown(path(program.output).c_str(), kNobody, kNobody) == 0;
  Child child{.wrapper = {"strace", "-qq", "-o", log.string(), "-e", "trace=openat,fchown,fchmod,fsync"}};
  EXPECT_EQ(run(program.path, program.replies("board.brd"), Stdin::kReplies, Stdout::kCaptured, child).status,
            0);
  const StraceLog traced(log);
  const auto [fd, at] = traced.descriptor("[^,]*, \"\\." + program.output + "\\.[^\"]*\"");
  std::vector<std::string> calls;  // on the hidden file, in order
  for (std::size_t i = at + 1; i < traced.lines.size(); ++i) {
    if (StraceLog::on(traced.lines[i], fd))
      calls.push_back(traced.lines[i].substr(0, traced.lines[i].find('(')));
  }
  // Owner and mode before the sync, and nothing after it: the rule, not a
  // list of calls.
  const auto sync = std::find(calls.begin(), calls.end(), "fsync");
  ASSERT_NE(sync, calls.end());
  EXPECT_EQ(sync + 1, calls.end());
  if (another_users) {
    EXPECT_NE(std::find(calls.begin(), sync, "fchown"), sync);
  }
  EXPECT_NE(std::find(calls.begin(), sync, "fchmod"), sync);
}

TEST_P(EachProgram, HiddenFileIsTheRunsAloneWhileWritten) {
  const Program& program = GetParam();
  if (testing_windows_build()) GTEST_SKIP() << "POSIX permission bits";
  signal(SIGPIPE, SIG_IGN);
  // Until it has taken on the earlier file's permissions at the end, the
  // file that will replace a 0644 output may be read by no one else.
  write_file(program.output, kEarlier);
  filesystem::permissions(path(program.output), static_cast<filesystem::perms>(0644));
  {
    WaitingRun run(*this, program, {});
    for (const std::string& name : files()) {
      if (name.rfind("." + program.output + ".", 0) == 0) {
        EXPECT_EQ(filesystem::status(path(name)).permissions(), static_cast<filesystem::perms>(0600)) << name;
      }
    }
    const Outcome result = run.finish_source(true);
    EXPECT_EQ(result.status, 0);
  }
  EXPECT_EQ(filesystem::status(path(program.output)).permissions(), static_cast<filesystem::perms>(0644));
}

TEST_P(EachProgram, ConcurrentRunsBothFinish) {
  // Two runs that replace the same output at the same moment: each renames
  // its own finished file into place, and neither fails on the other's.
  // Under wine one of two ReplaceFile() calls at once may fail, with the
  // other's result kept.
  const Program& program = GetParam();
  if (testing_windows_build()) GTEST_SKIP() << "POSIX rename";
  write_file("board.brd", kBoard);
  expect_runs_at_once_to_finish(program, 2, 50);
}

TEST_P(EachProgram, ManyRunsOnOneOutputAllFinishOnBtrfs) {
  // On btrfs a run that looks at its output between another run's rename
  // and the next sees the file change often; 120 runs at once, twice, must
  // all look again until their looks agree.
  const Program& program = GetParam();
  if (auto skip = needs(true, true, "mkfs.btrfs"); !skip.empty()) GTEST_SKIP() << skip;
  if (const std::string skip = mount_btrfs(*this); !skip.empty()) GTEST_SKIP() << skip;
  write_board_and_earlier(program);
  expect_runs_at_once_to_finish(program, 120, 2);
}

TEST_F(ReplacementTest, SameInodeOnTwoBtrfsSubvolumesIsTwoFiles) {
  // The first file of each btrfs subvolume is inode 257: a source on one and
  // an output on another are two files, told apart by their devices, and
  // the output is made.
  if (auto skip = needs(true, true, "mkfs.btrfs"); !skip.empty()) GTEST_SKIP() << skip;
  if (!have("btrfs")) GTEST_SKIP() << "needs btrfs";
  if (const std::string skip = mount_btrfs(*this); !skip.empty()) GTEST_SKIP() << skip;
  // brdpatch's output in the top subvolume, the board in s.v, and
  // brdclone's copy of it in s1.v: each the first file of its own.
  write_file("generated.brd", kEarlier);
  for (const char* sub : {"s.v", "s1.v"}) {
    ASSERT_EQ(std::system(("btrfs -q subvolume create '" + path(sub).string() + "' > /dev/null").c_str()), 0);
  }
  write_file("s.v/board.brd", kBoard);
  write_file("s1.v/board1.brd", kEarlier);
  struct stat board {};
  ASSERT_EQ(stat(path("s.v/board.brd").c_str(), &board), 0);
  for (const char* output : {"generated.brd", "s1.v/board1.brd"}) {
    struct stat other {};
    ASSERT_EQ(stat(path(output).c_str(), &other), 0);
    if (other.st_ino != board.st_ino) GTEST_SKIP() << "the inodes do not coincide here";
  }
  for (const auto& [program, output] :
       {std::pair{kPrograms[0], "generated.brd"}, {kPrograms[1], "s1.v/board1.brd"}}) {
    SCOPED_TRACE(program.path);
    const Outcome result = run(program.path, program.replies("s.v/board.brd"));
    EXPECT_EQ(result.status, 0) << result.console << result.reasons;
    EXPECT_EQ(read_file(output), made_by(program));
  }
}

TEST_P(EachProgram, ReplacedFileDropsTheFoldersDefaultAcl) {
  const Program& program = GetParam();
  if (auto skip = needs(true, false, "setfacl"); !skip.empty()) GTEST_SKIP() << skip;
  // The earlier output was there before the folder got its default ACL: the
  // file that replaces it has that file's permissions, not the folder's.
  write_board_and_earlier(program);
  filesystem::permissions(path(program.output), static_cast<filesystem::perms>(0644));
  const std::string earlier = output_of("getfacl -cp '" + path(program.output).string() + "'");
  ASSERT_TRUE(set_acl(dir().string(), kFolderAcl, true));
  const Outcome result = run(program.path, program.replies("board.brd"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(output_of("getfacl -cp '" + path(program.output).string() + "'"), earlier);
  EXPECT_EQ(filesystem::status(path(program.output)).permissions(), static_cast<filesystem::perms>(0644));
  ASSERT_EQ(std::system(("setfacl -k '" + dir().string() + "'").c_str()), 0);
}

}  // namespace
}  // namespace brdtest
