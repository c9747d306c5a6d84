// Board names in any language open the board, and copy names are made and
// shown in the encoding the name came in. The Linux build takes a name as
// bytes; the Windows build takes a piped name as UTF-8, or in the OEM code
// page when it is not valid UTF-8.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace brdtest {
namespace {

using Files = std::vector<std::string>;

Files sorted(Files names) {
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kBoard = "T1 1 2 3 4 5 6 N-X^\r\n";

// Names as UTF-8: on disk, and as piped in.
const std::string kNames[] = {"plaque_\xC3\xA9", "Platine_\xC3\xBC", "\xE6\x97\xA5\xE6\x9C\xAC",
                              "\xE5\x9F\xBA\xE6\x9D\xBF"};

class NamesTest : public ProgramTest {};

TEST_F(NamesTest, BrdpatchOpensABoardOfAnyName) {
  for (const std::string& name : kNames) {
    write_file(name + ".brd", kBoard);
    const Outcome result = run(BRDPATCH_PATH, name + ".brd\n");
    EXPECT_EQ(result.console, kBrdpatchPrompt + kBrdpatchDone) << name;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file("generated.brd"), "T1 1 2 400 400 5 100 N-X^");
    EXPECT_EQ(files(), sorted({"generated.brd", name + ".brd"}));
    clear();
  }
}

TEST_F(NamesTest, BrdcloneMakesAndShowsCopiesOfAnyName) {
  for (const std::string& name : kNames) {
    write_file(name + ".brd", kBoard);
    const Outcome result = run(BRDCLONE_PATH, name + ".brd\n2\n");
    std::string console = kBrdclonePrompts;
    console += name + "2.brd\n";
    console += name + "1.brd\n";
    EXPECT_EQ(result.console, console);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(name + "2.brd"), "T1 1 2 3 4 5 6 N-2X^\r\n");
    EXPECT_EQ(files(), sorted({name + ".brd", name + "1.brd", name + "2.brd"}));
    clear();
  }
}

TEST_F(NamesTest, WindowsTakesANameThatIsNotUtf8InTheOemCodePage) {
  if (!testing_windows_build()) GTEST_SKIP() << "the Linux build takes a name as bytes";
  // "Platine_ü.brd" in code page 437, where ü is 0x81.
  const std::string utf8 = "Platine_\xC3\xBC";
  const std::string oem = "Platine_\x81";
  write_file(utf8 + ".brd", kBoard);
  const Outcome patched = run(BRDPATCH_PATH, oem + ".brd\n");
  EXPECT_EQ(patched.console, kBrdpatchPrompt + kBrdpatchDone);
  const Outcome cloned = run(BRDCLONE_PATH, oem + ".brd\n1\n");
  EXPECT_EQ(cloned.console, kBrdclonePrompts + oem + "1.brd\n");
  EXPECT_EQ(cloned.status, 0);
  EXPECT_EQ(files(), sorted({utf8 + ".brd", utf8 + "1.brd", "generated.brd"}));
}

}  // namespace
}  // namespace brdtest
