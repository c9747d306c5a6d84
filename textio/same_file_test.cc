/*
 * Checks same_file() on real files in a temporary folder: one name, a detour through ".", equal
 * content, a missing file and both kinds of link.
 */
#include "textio/same_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_folder.h"

namespace textio {
namespace {

namespace filesystem = std::filesystem;

TEST(SameFileTest, ComparesFilesNotNames) {
  const TempFolder folder;
  const filesystem::path& dir = folder.path();
  const filesystem::path a = dir / "a.brd";
  const filesystem::path b = dir / "b.brd";
  std::ofstream(a) << "a";
  std::ofstream(b) << "a";
  const auto same = [](const filesystem::path& x, const filesystem::path& y) {
    return same_file(Bytes(x.string()), Bytes(y.string()));
  };

  EXPECT_TRUE(same(a, a));
  EXPECT_TRUE(same(a, (dir / "." / "a.brd")));
  EXPECT_FALSE(same(a, b));  // equal content is not the same file
  EXPECT_FALSE(same(a, (dir / "missing.brd")));

  std::error_code error;
  // The system may refuse a symbolic link, and its check is then skipped.
  filesystem::create_symlink(a, dir / "soft.brd", error);
  if (!error) {
    EXPECT_TRUE(same(a, (dir / "soft.brd")));
  }
  // Success clears `error`, so a symbolic link refused above does not fail the assertion.
  filesystem::create_hard_link(a, dir / "hard.brd", error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_TRUE(same((dir / "hard.brd"), a));
}

}  // namespace
}  // namespace textio
