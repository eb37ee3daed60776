/*
 * Checks the small JSON file that carries an update's two versions across a launcher restart: how
 * it is written, read back, refused and reported at the next start. The fixture points APPDATA and
 * LOCALAPPDATA into a temp folder, so the cases can plant, read and replace the record and the log
 * as plain files. The start-up case runs against a hosted application and judges each step by the
 * log text, the record's presence and the last update failure. That failure lives outside the
 * fixture, so it is reset before and after each case. The last test compares versions alone and
 * touches no file.
 */
#include <gtest/gtest.h>

#include "framework/hosted_app.hpp"
#include "support/temp_folder.hpp"
#include "support/wine.hpp"
#include "updates/launcher_update_record.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class LauncherUpdateRecordTest : public ::testing::Test {
 protected:
  LauncherUpdateRecordTest() {
    env.set("APPDATA", (temp.path() / "roaming").string());
    env.set("LOCALAPPDATA", (temp.path() / "local").string());
    // Made up front because cases plant files and links here before any record has been written.
    fs::create_directories(folder);
    reset_last_update_failure();
  }
  ~LauncherUpdateRecordTest() override { reset_last_update_failure(); }

  // Empty while no log exists, so a case can compare the text before and after a step.
  std::string log() const {
    const auto file = temp.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log";
    return fs::exists(file) ? read_file(file) : "";
  }
  fs::path file() const { return folder / "launcher-update.json"; }

  // Must stay above `folder`, which is built from its path: members are initialised in the order
  // of declaration.
  test::TempFolder temp;
  test::EnvGuard env;
  fs::path folder = temp.path() / "roaming" / "com.quillmor.launcher";
};

TEST_F(LauncherUpdateRecordTest, WrittenCompactReadInBothFormsDamagedOnesDeleted) {
  ASSERT_TRUE(write_launcher_update_record(folder, {"1.4.0", "1.5.0"}));
  EXPECT_EQ(read_file(file()), R"({"from":"1.4.0","to":"1.5.0"})");
  EXPECT_FALSE(fs::exists(folder / "launcher-update.json.tmp"));
  EXPECT_FALSE(write_launcher_update_record(folder, {"1.4.0", "1.5 0"}))
      << "a version with a space is never written";

  // `kept` covers two results at once: a readable record is returned and stays on disk, a refused
  // one gives no value and is deleted by the read itself.
  struct Case {
    const char* what;
    std::string text;
    bool kept;
  } cases[] = {
      {"array form", R"(["1.4.0","1.5.0"])", true},
      {"extra member", R"({"from":"1.4.0","to":"1.5.0","note":"x"})", true},
      {"without to", R"({"from":"1.4.0"})", false},
      {"member twice", R"({"from":"1.4.0","to":"1.5.0","to":"1.6.0"})", false},
      {"space in to", R"({"from":"1.4.0","to":"1.5 0"})", false},
      {"slash in to", R"({"from":"1.4.0","to":"1/5"})", false},
      {"65 characters", (std::string(R"({"from":"1","to":")") + std::string(65, '1') + "\"}"), false},
      {"not JSON", "{", false},
  };
  for (const auto& c : cases) {
    write_file(file(), c.text);
    const auto record = read_launcher_update_record(folder);
    EXPECT_EQ(record.has_value(), c.kept) << c.what;
    EXPECT_EQ(fs::exists(file()), c.kept) << c.what;
  }
}

TEST_F(LauncherUpdateRecordTest, LinksDisableTheRecord) {
  const fs::path elsewhere = temp.path() / "elsewhere.json";
  write_file(elsewhere, R"({"from":"1.4.0","to":"1.5.0"})");
  QLM_PLANT_LINK(elsewhere, file(), false);
  // The link's target holds a valid record, so only the link can be the reason for refusing.
  // Removing and writing must leave both link and target as they were.
  EXPECT_FALSE(read_launcher_update_record(folder));
  remove_launcher_update_record(folder);
  EXPECT_FALSE(write_launcher_update_record(folder, {"1.4.0", "1.6.0"}));
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_EQ(read_file(elsewhere), R"({"from":"1.4.0","to":"1.5.0"})");

  // A linked folder on the way counts as well.
  fs::remove(file());
  fs::create_directories(temp.path() / "real");
  QLM_PLANT_LINK(temp.path() / "real", temp.path() / "linked", true);
  EXPECT_FALSE(write_launcher_update_record(temp.path() / "linked", {"1.4.0", "1.5.0"}));
  // Looked up by the real path, to show that nothing was written through the linked folder.
  EXPECT_FALSE(fs::exists(temp.path() / "real" / "launcher-update.json"));
  EXPECT_FALSE(record_location_is_safe(temp.path() / "real" / ".."));
}

TEST_F(LauncherUpdateRecordTest, TheStartUpCheckReportsTheLastUpdate) {
  test::HostedApp hosted{{}};  // the running version is 0.0.68

  ASSERT_TRUE(write_launcher_update_record(folder, {"0.0.60", "0.0.68"}));
  launcher_update_record_at_start(hosted.app());
  if (test::under_wine()) {
    // Wine runs every program elevated: an elevated launcher leaves the record alone.
    EXPECT_NE(log().find("launcher update record skipped: this launcher runs elevated"), std::string::npos)
        << log();
    EXPECT_TRUE(fs::exists(file()));
    GTEST_SKIP() << "Wine runs every program elevated, so the record's report cannot be reached here";
  }
  EXPECT_NE(log().find("launcher update 0.0.60 -> 0.0.68 installed"), std::string::npos) << log();
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(last_update_failure(), std::nullopt);

  // The target is above the running 0.0.68, so the record stays and its target becomes the last
  // failure.
  ASSERT_TRUE(write_launcher_update_record(folder, {"0.0.68", "0.0.70-beta.1"}));
  launcher_update_record_at_start(hosted.app());
  EXPECT_NE(log().find(
                "launcher update to 0.0.70-beta.1 did not install (this start runs 0.0.68); it waits for the "
                "player's Retry"),
            std::string::npos)
      << log();
  EXPECT_TRUE(fs::exists(file()));
  EXPECT_EQ(last_update_failure(), "0.0.70-beta.1");

  write_file(file(), R"({"from":"0.0.68","to":"bad version"})");
  // The step before left 0.0.70-beta.1 here; cleared, the final check speaks for the damaged
  // record alone.
  reset_last_update_failure();
  const auto before = log();
  launcher_update_record_at_start(hosted.app());
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(log(), before) << "a damaged record goes without a word";
  EXPECT_EQ(last_update_failure(), std::nullopt);
}

TEST(LauncherUpdateCheck, RunningBelowTheTargetDidNotInstall) {
  EXPECT_TRUE(check_launcher_update_record({"1.4.0", "1.5.0"}, "1.5.0").installed);
  // A pre-release of the target counts as installed, although semantic versioning orders
  // 1.5.0-beta.2 before 1.5.0.
  EXPECT_TRUE(check_launcher_update_record({"1.4.0", "1.5.0"}, "1.5.0-beta.2").installed);
  const auto failed = check_launcher_update_record({"1.4.0", "1.5.0"}, "1.4.0");
  EXPECT_FALSE(failed.installed);
  EXPECT_EQ(failed.first, "1.5.0");
  EXPECT_EQ(failed.second, "1.4.0");
}

}  // namespace
}  // namespace qlm::updates
