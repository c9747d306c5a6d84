#include "textio/output_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/temp_folder.h"
#include "textio/file_name.h"
#include "textio/output_file_hooks.h"

namespace textio {
namespace {

namespace filesystem = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_.path(name); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const { return file_bytes(path(name)); }
  std::vector<std::string> files() const { return file_names(folder_.path()); }
  static bool put(OutputFile& file, const std::string& bytes) {
    return file.write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }

 private:
  TempFolder folder_;
};

using Files = std::vector<std::string>;

TEST_F(OutputFileTest, CommitReplacesTheEarlierFile) {
  // Longer than the new content, so that overwriting without cutting would leave a tail and show.
  write("out.brd", "a much longer earlier content\r\n");
  OutputFile file(Bytes(path("out.brd")));
  ASSERT_TRUE(file.is_open());
  EXPECT_FALSE(file.in_place());
  EXPECT_TRUE(put(file, "new\r\n"));
  // Until the commit, the earlier file is whole and the new bytes are in a
  // hidden file beside it.
  EXPECT_EQ(read("out.brd"), "a much longer earlier content\r\n");
  const Files during = files();
  ASSERT_EQ(during.size(), 2U);
  // rfind() from position 0 can match only at the start: a prefix test, as the suffix varies.
  EXPECT_EQ(during[0].rfind(".out.brd.", 0), 0U) << during[0];
  EXPECT_TRUE(file.commit());
  EXPECT_EQ(read("out.brd"), "new\r\n");
  EXPECT_EQ(files(), Files{"out.brd"});
}

TEST_F(OutputFileTest, DiscardOrDestructionKeepsTheEarlierFile) {
  write("out.brd", "earlier");
  {
    OutputFile file(Bytes(path("out.brd")));
    EXPECT_TRUE(put(file, "dropped"));
    file.discard();
    // A second discard, with the destructor still to come, must change nothing.
    file.discard();
  }
  {
    OutputFile file(Bytes(path("out.brd")));
    EXPECT_TRUE(put(file, "dropped"));
  }
  EXPECT_EQ(read("out.brd"), "earlier");
  EXPECT_EQ(files(), Files{"out.brd"});
  {
    OutputFile file(Bytes(path("new.brd")));
    EXPECT_TRUE(put(file, "dropped"));
  }
  EXPECT_EQ(files(), Files{"out.brd"});  // a name that did not exist still does not
}

TEST_F(OutputFileTest, NamesThatAreNoOutput) {
  filesystem::create_directory(path("folder"));
  for (const std::string& name :
       {std::string(), path("folder"), path("missing/out.brd"), std::string("x\0y", 3)}) {
    OutputFile file(Bytes{name});
    EXPECT_FALSE(file.is_open()) << name;
  }
  EXPECT_EQ(files(), Files{"folder"});
}

#ifndef _WIN32
// Hidden names whose suffixes the test knows: "AAAAAA" at the first attempt,
// "BBBBBB" at the second, ...
void known_suffix(Bytes& name, unsigned attempt) {
  for (int i = 0; i < 6; ++i) name.push_back(static_cast<char>('A' + attempt % 26));
}

// The hidden name that known_suffix() was last given, as far as it was made.
std::string given_hidden_name;
void recording_suffix(Bytes& name, unsigned attempt) {
  given_hidden_name = name.view();
  known_suffix(name, attempt);
}

TEST_F(OutputFileTest, ShortenedHiddenNameIsNotCutInsideACharacter) {
  // A name of 255 bytes, 127 two-byte characters and "x": the hidden name
  // takes 8 bytes more, so the name in it is cut short, at a character.
  std::string name;
  for (int i = 0; i < 127; ++i) name += "\xC3\xA9";  // é
  name += "x";
  {
    const StandIn stand_in(append_suffix_call, recording_suffix);
    OutputFile file(Bytes(path(name)));
    ASSERT_TRUE(file.is_open());
    EXPECT_TRUE(put(file, "new"));
    EXPECT_TRUE(file.commit());
  }
  EXPECT_EQ(given_hidden_name, "." + name.substr(0, 246) + ".");
  EXPECT_TRUE(is_utf8(given_hidden_name));
  EXPECT_EQ(read(name), "new");
}

TEST_F(OutputFileTest, HiddenNameTakenByAnotherFileIsNotWrittenThrough) {
  // A file, or a link planted to lead elsewhere, at the name the hidden file
  // would have: the output takes the next name, and the planted one stays.
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    write("out.brd", "earlier");
    write("elsewhere.brd", "elsewhere");
    if (link) {
      filesystem::create_symlink("elsewhere.brd", path(".out.brd.AAAAAA"));
    } else {
      write(".out.brd.AAAAAA", "planted");
    }
    {
      const StandIn stand_in(append_suffix_call, known_suffix);
      OutputFile file(Bytes(path("out.brd")));
      ASSERT_TRUE(file.is_open());
      EXPECT_TRUE(put(file, "new"));
      EXPECT_TRUE(file.commit());
    }
    EXPECT_EQ(read("out.brd"), "new");
    EXPECT_EQ(read("elsewhere.brd"), "elsewhere");
    if (link) {
      EXPECT_TRUE(filesystem::is_symlink(path(".out.brd.AAAAAA")));
    } else {
      EXPECT_EQ(read(".out.brd.AAAAAA"), "planted");
    }
    EXPECT_EQ(files(), (Files{".out.brd.AAAAAA", "elsewhere.brd", "out.brd"}));
    filesystem::remove(path(".out.brd.AAAAAA"));
  }
}

// A look at the output that finds the file changed as often as `changes`
// says, each time with a folder open as a real look would leave it, and then
// looks for real; `looks` counts them, from `first_look` to `last_look`.
unsigned changes = 0;
unsigned looks = 0;
std::chrono::steady_clock::time_point first_look;
std::chrono::steady_clock::time_point last_look;
Target changing_target(const Bytes& name) {
  last_look = std::chrono::steady_clock::now();
  if (looks == 0) first_look = last_look;
  ++looks;
  if (looks > changes) return find_target(name);
  Target changed;
  changed.plan = OutputPlan::kDecideAgain;
  changed.folder = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return changed;
}

// The descriptors open in the process.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(filesystem::directory_iterator("/proc/self/fd"), {}));
}

TEST_F(OutputFileTest, LooksAgainUntilTheFileHoldsStillOrGivesUp) {
  // A file that changes under a few looks is made at the next one; one that
  // changes under every look is given up after the last, with nothing made,
  // nothing taken for a new file, and every folder that a look opened closed.
  // The looks are spread over about a second, so that another run's rename
  // has time to finish between them: pauses only ever take longer, so the
  // least that they took is what the test holds.
  const std::size_t descriptors = open_descriptors();
  write("out.brd", "earlier");
  const struct {
    unsigned changes;
    bool made;
    unsigned looks;
  } cases[] = {{0, true, 1}, {3, true, 4}, {100000, false, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.changes);
    changes = c.changes;
    looks = 0;
    {
      const StandIn stand_in(find_target_call, changing_target);
      OutputFile file(Bytes(path("out.brd")));
      EXPECT_EQ(file.is_open(), c.made);
      EXPECT_EQ(looks, c.looks);
      if (c.made) {
        EXPECT_TRUE(put(file, "new"));
        EXPECT_TRUE(file.commit());
      } else {
        EXPECT_EQ(file.failure().text, kChangedWhileOpened);
        EXPECT_FALSE(file.commit());
        EXPECT_GE(last_look - first_look, std::chrono::milliseconds(500));
      }
    }
    EXPECT_EQ(read("out.brd"), c.made ? "new" : "earlier");
    EXPECT_EQ(files(), Files{"out.brd"});
    EXPECT_EQ(open_descriptors(), descriptors);
    write("out.brd", "earlier");
  }
}
#endif

}  // namespace
}  // namespace textio
