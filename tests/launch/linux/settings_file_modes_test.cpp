// The settings files' POSIX side: their modes, and a system without a local data folder (on
// Windows the known folder always names one).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "launch/game_settings/settings_files.hpp"
#include "launch/settings_fixture.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;
using test::SettingsFolder;

TEST(SettingsFiles, WithoutALocalDataFolderNoneIsLocated) {
  SettingsFolder s;
  ASSERT_TRUE(game_config_files());
  s.env().unset("LOCALAPPDATA");
  s.env().unset("XDG_DATA_HOME");
  s.env().unset("HOME");
  EXPECT_FALSE(game_config_files());
  EXPECT_FALSE(game_config_paths(ConfigKind::engine));
}

// A settings file the player set read-only cannot be written: the write fails and the file keeps
// its bytes and its mode, for the user's own file in any encoding.
TEST(SettingsFiles, AReadOnlyFileIsKept) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::game_user_settings);
  for (const auto mode :
       {fs::perms::owner_read, fs::perms::owner_read | fs::perms::group_write | fs::perms::others_write,
        fs::perms::none}) {
    s.put("GameUserSettings.ini", "[/Script/Morrow.MorrowGameUserSettings]\r\nFullscreenMode=1\r\n");
    fs::permissions(s.path("GameUserSettings.ini"), mode);
    EXPECT_EQ(write_settings_text(file, "changed", TextEncoding::utf8).error().text(),
              "CORE_LAUNCH_SETTINGS_FAILED");
    EXPECT_EQ(fs::status(s.path("GameUserSettings.ini")).permissions() & fs::perms::all, mode);
    fs::permissions(s.path("GameUserSettings.ini"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(s.get("GameUserSettings.ini"),
              "[/Script/Morrow.MorrowGameUserSettings]\r\nFullscreenMode=1\r\n");
    EXPECT_FALSE(s.exists("GameUserSettings.ini.ashveil-tmp"));
  }
  EXPECT_NE(s.launcher_log().find("GameUserSettings.ini: Permission denied"), std::string::npos)
      << s.launcher_log();
  ASSERT_TRUE(write_settings_text(file, "changed", TextEncoding::utf8));  // writable again: written
  EXPECT_EQ(s.get("GameUserSettings.ini"), "changed");
}

// Another account's file in a folder this user may write: a rename would replace it, but the
// system says this user may not write the file, so it is kept. Run as root, the write is made by a
// child that has become "nobody".
TEST(SettingsFiles, AnotherAccountsFileIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a file of another account needs root";
  SettingsFolder s;
  const auto file = s.file(ConfigKind::game_user_settings);
  const std::string before = "[/Script/Morrow.MorrowGameUserSettings]\r\nFullscreenMode=1\r\n";
  s.put("GameUserSettings.ini", before);
  fs::permissions(s.path("GameUserSettings.ini"), fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read | fs::perms::others_read);
  for (fs::path p = s.folder(); p != s.dir().path().parent_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(3);
    const auto written = write_settings_text(file, "changed", TextEncoding::utf8);
    ::_exit(written ? 0 : written.error() == app::CodedError("CORE_LAUNCH_SETTINGS_FAILED") ? 1 : 2);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "AnotherAccountsFileIsKept: the writing child did not end within 20 s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "0: replaced; 2: another error; 3: could not become nobody";
  EXPECT_EQ(s.get("GameUserSettings.ini"), before);
  EXPECT_EQ(fs::status(s.path("GameUserSettings.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(s.exists("GameUserSettings.ini.ashveil-tmp"));
}

TEST(SettingsFiles, AWriteCreatesTheFolderAndKeepsTheFilePermissions) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::game_user_settings);
  ASSERT_TRUE(write_settings_text(file, "a=1\r\n", TextEncoding::utf8));
  EXPECT_EQ(s.get("GameUserSettings.ini"), "a=1\r\n");
  fs::permissions(s.path("GameUserSettings.ini"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_settings_text(file, "a=2\r\n", TextEncoding::utf8));
  EXPECT_EQ(fs::status(s.path("GameUserSettings.ini")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace qlm::launch
