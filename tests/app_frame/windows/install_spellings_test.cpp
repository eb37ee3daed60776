// One installed launcher reached through another spelling of its path (its 8.3 short name,
// another drive letter for its folder, a junction to its folder) has the same install lock name:
// the name is taken from the file's final path, as the system resolves the opened file.
#include <gtest/gtest.h>

#include <iostream>

#include "app/install_lock.hpp"
#include "app_frame/install_spellings.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

TEST(WindowsInstallLockName, EverySpellingOfTheSameInstallGivesTheSameName) {
  test::TempFolder dir;
  const auto install = dir.path() / "QUILLMOR launcher install" / "launcher.exe";
  std::filesystem::create_directories(install.parent_path());
  test::write_file(install, "");
  test::InstallSpellings spellings(install, dir.path());
  const auto name = app::install_lock_name("com.quillmor.launcher", install);
  int made = 0;
  for (const auto& s : spellings.all()) {
    if (s.path.empty()) {
      std::cout << "[ spelling ] not made here: " << s.what << ": " << s.why_not << "\n";
      continue;
    }
    ++made;
    EXPECT_NE(s.path, install) << s.what;
    EXPECT_TRUE(std::filesystem::exists(s.path)) << s.what;
    EXPECT_EQ(app::install_lock_name("com.quillmor.launcher", s.path), name)
        << s.what << ": " << s.path.string();
  }
  // Wine makes short names and has a second drive to the same files; Windows makes all three.
  EXPECT_GE(made, 2);
  // Another install is another name, however it is spelled.
  const auto other = dir.path() / "QUILLMOR launcher other" / "launcher.exe";
  std::filesystem::create_directories(other.parent_path());
  test::write_file(other, "");
  EXPECT_NE(app::install_lock_name("com.quillmor.launcher", other), name);
}

}  // namespace
}  // namespace qlm
