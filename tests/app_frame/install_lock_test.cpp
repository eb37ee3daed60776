#include "app/install_lock.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "platform/runtime_folder.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

TEST(InstallLockName, HasTheFilteredIdentifierAndTheDigestOfTheNormalisedPath) {
  const auto name = app::install_lock_name("com.quillmor.launcher", "/opt/Quillmor/launcher");
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(Local\\com\.quillmor\.launcher-install-[0-9a-f]{64})"))) << name;
  // Letter case (fully lower-cased, so also beyond ASCII) does not matter; folders do.
  EXPECT_EQ(name, app::install_lock_name("com.quillmor.launcher", "/OPT/quillmor/LAUNCHER"));
  EXPECT_EQ(app::install_lock_name("x", "/opt/ÉTÉ/launcher"), app::install_lock_name("x", "/opt/été/launcher"));
  EXPECT_NE(name, app::install_lock_name("com.quillmor.launcher", "/opt/Quillmor2/launcher"));
  EXPECT_TRUE(app::install_lock_name("com.quill mor/launcher-1_x", "/a").starts_with("Local\\com.quillmorlauncher1x-install-"));
}

TEST(InstallLockName, ReachingTheSameInstallThroughALinkGivesTheSameName) {
  test::TempFolder dir;
  std::filesystem::create_directories(dir.path() / "real");
  test::write_file(dir.path() / "real" / "launcher", "");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  EXPECT_EQ(app::install_lock_name("id", dir.path() / "real" / "launcher"),
            app::install_lock_name("id", dir.path() / "link" / ".." / "real" / "launcher"));
  EXPECT_EQ(app::install_lock_name("id", dir.path() / "real" / "launcher"),
            app::install_lock_name("id", dir.path() / "link" / "launcher"));
}

TEST(InstallLock, ASecondHolderFindsItHeldUntilTheFirstIsGone) {
  test::TempFolder dir;
  const auto file = dir.path() / "lock";
  EXPECT_EQ(app::take_install_lock(file), app::LockOutcome::acquired);
  // flock is per open file: a second open, even in this process, meets the lock.
  EXPECT_EQ(app::take_install_lock(file), app::LockOutcome::held);
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_EQ(app::take_install_lock(dir.path() / "folder"), app::LockOutcome::not_held);
}

TEST(RuntimeFolder, IsPrivateAndRefusesAnOpenRuntimeFolder) {
  test::TempFolder dir;
  test::EnvGuard env;
  ::chmod(dir.path().c_str(), 0700);
  env.set("XDG_RUNTIME_DIR", dir.path().string());
  EXPECT_EQ(platform::runtime_folder(), dir.path());
  ::chmod(dir.path().c_str(), 0777);
  auto fallback = platform::runtime_folder();
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_NE(*fallback, dir.path());
  struct stat st {};
  ASSERT_EQ(::stat(fallback->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  // A named folder that does not exist yet is made private.
  env.set("XDG_RUNTIME_DIR", (dir.path() / "run").string());
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(platform::runtime_folder(), dir.path() / "run");
}

}  // namespace
}  // namespace qlm
