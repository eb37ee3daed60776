#include "platform/tree_removal.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const char* text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

// A whole tree goes in one pass: nested folders, an empty one, and a read-only file (which
// Windows refuses to delete until its attribute is taken away).
TEST(TreeRemoval, RemovesNestedFoldersAndReadOnlyFiles) {
  qlm::test::TempFolder dir;
  const fs::path root = dir.path() / "profile";
  fs::create_directories(root / "a" / "b" / "c");
  fs::create_directories(root / "empty");
  write_file(root / "top.json", "{}");
  write_file(root / "a" / "b" / "c" / "deep.bin", "deep");
  const fs::path locked = root / "a" / "read-only.txt";
  write_file(locked, "keep me?");
  fs::permissions(locked, fs::perms::owner_read, fs::perm_options::replace);

  qlm::platform::remove_tree_once(root);

  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(dir.path()));
}

// Each entry is removed by its name in its open folder: names beyond ASCII and a read-only
// folder go too.
TEST(TreeRemoval, NamesBeyondAsciiAndAReadOnlyFolderGo) {
  qlm::test::TempFolder dir;
  const fs::path root = dir.path() / fs::path(u8"Grävewind Ж");
  fs::create_directories(root / fs::path(u8"Spielstände") / "inner");
  write_file(root / fs::path(u8"Spielstände") / "inner" / fs::path(u8"ß.sav"), "x");
#ifdef _WIN32
  // The read-only attribute (on POSIX a folder without write access keeps its entries: no case).
  fs::permissions(root / fs::path(u8"Spielstände") / "inner", fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::replace);
#endif
  qlm::platform::remove_tree_once(root);
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TreeRemoval, AFileOrNothingAtThePathIsHandledToo) {
  qlm::test::TempFolder dir;
  const fs::path file = dir.path() / "single.txt";
  write_file(file, "x");
  qlm::platform::remove_tree_once(file);
  EXPECT_FALSE(fs::exists(file));
  qlm::platform::remove_tree_once(dir.path() / "never-there");  // nothing to do, no fault
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

#ifndef _WIN32
// Wine makes no links, so this case is the POSIX form's: a link inside the tree goes as a link
// and what it points at stays.
TEST(TreeRemoval, ALinkInsideIsRemovedAsALinkAndItsTargetStays) {
  qlm::test::TempFolder dir;
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  write_file(outside / "precious.txt", "stay");
  const fs::path root = dir.path() / "profile";
  fs::create_directories(root);
  fs::create_directory_symlink(outside, root / "link");

  qlm::platform::remove_tree_once(root);

  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(outside / "precious.txt"));
}
#endif
