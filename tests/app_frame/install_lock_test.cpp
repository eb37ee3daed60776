#include "app/install_lock.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "platform/utf8_path.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm {
namespace {

TEST(InstallLockName, HasTheFilteredIdentifierAndTheDigestOfTheNormalisedPath) {
  const auto name = app::install_lock_name("com.quillmor.launcher", "/opt/Quillmor/launcher");
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(Local\\com\.quillmor\.launcher-install-[0-9a-f]{64})")))
      << name;
  // Letter case (fully lower-cased, so also beyond ASCII) does not matter; folders do.
  EXPECT_EQ(name, app::install_lock_name("com.quillmor.launcher", "/OPT/quillmor/LAUNCHER"));
  EXPECT_EQ(app::install_lock_name("x", platform::utf8_path("/opt/ÉTÉ/launcher")),
            app::install_lock_name("x", platform::utf8_path("/opt/été/launcher")));
  EXPECT_NE(name, app::install_lock_name("com.quillmor.launcher", "/opt/Quillmor2/launcher"));
  EXPECT_TRUE(app::install_lock_name("com.quill mor/launcher-1_x", "/a")
                  .starts_with("Local\\com.quillmorlauncher1x-install-"));
}

TEST(InstallLockName, ReachingTheSameInstallThroughALinkGivesTheSameName) {
  test::TempFolder dir;
  std::filesystem::create_directories(dir.path() / "real");
  test::write_file(dir.path() / "real" / "launcher", "");
  // A folder's parent is the lexical one on Windows and the link target's on Linux: either way
  // the same file.
  QLM_PLANT_LINK(dir.path() / "real", dir.path() / "link", true);
  EXPECT_EQ(app::install_lock_name("id", dir.path() / "real" / "launcher"),
            app::install_lock_name("id", dir.path() / "link" / ".." / "real" / "launcher"));
  EXPECT_EQ(app::install_lock_name("id", dir.path() / "real" / "launcher"),
            app::install_lock_name("id", dir.path() / "link" / "launcher"));
}

TEST(InstallLock, ASecondHolderFindsItHeldUntilTheFirstIsGone) {
  test::TempFolder dir;
  // On Windows the file's name also names the session's mutex: one of this folder's own.
  auto file = dir.path() / dir.path().filename();
  file += "-lock";
  EXPECT_EQ(app::take_install_lock(file), app::LockOutcome::acquired);
  // Held per open (flock per open file, a named mutex and a file opened without sharing): a
  // second take, even in this process, meets the lock.
  EXPECT_EQ(app::take_install_lock(file), app::LockOutcome::held);
  auto folder = dir.path() / dir.path().filename();
  folder += "-folder";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(app::take_install_lock(folder), app::LockOutcome::not_held);
}

}  // namespace
}  // namespace qlm
