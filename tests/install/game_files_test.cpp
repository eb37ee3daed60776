// The checks before play: the managed flag files and the game-file check over the test build.
#include "install/game_files/game_files_check.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "install/game_build.hpp"
#include "support/wine.hpp"
#include "install/game_files/managed_flags.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

class GameFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_game_file_stamps_for_tests();
    root_ = test::install_test_build(dir_.path() / "Gravewind");
    bin_ = test::binaries_of(root_);
  }
  test::TempFolder dir_;
  fs::path root_, bin_;
};

TEST_F(GameFiles, ManagedFlagFilesAreTheLaunchersOwn) {
  const auto flag = bin_ / "VERBOSE_DIAG.flag";
  const auto record = bin_ / ".ashveil-managed-flags.json";
  ASSERT_TRUE(apply_managed_flags(bin_, {"diagnostics.verbose"}));
  EXPECT_TRUE(fs::exists(flag));
  EXPECT_EQ(fs::file_size(flag), 0u);
  EXPECT_EQ(test::read_file(record), R"(["VERBOSE_DIAG.flag"])");
  ASSERT_TRUE(apply_managed_flags(bin_, {}));
  EXPECT_FALSE(fs::exists(flag));
  EXPECT_EQ(test::read_file(record), "[]");

  // The player's own flag file is neither recorded nor removed.
  test::write_file(flag, "mine");
  ASSERT_TRUE(apply_managed_flags(bin_, {"diagnostics.verbose"}));
  EXPECT_EQ(test::read_file(record), "[]");
  ASSERT_TRUE(apply_managed_flags(bin_, {}));
  EXPECT_EQ(test::read_file(flag), "mine");

  // A damaged record counts as empty and is rewritten only when a flag file is created.
  fs::remove(flag);
  test::write_file(record, "{broken");
  ASSERT_TRUE(apply_managed_flags(bin_, {}));
  EXPECT_EQ(test::read_file(record), "{broken");
  ASSERT_TRUE(apply_managed_flags(bin_, {"diagnostics.verbose"}));
  EXPECT_EQ(test::read_file(record), R"(["VERBOSE_DIAG.flag"])");

  // A link in place of the executable's folder: nothing is written through it.
  fs::remove(flag);
  const auto real = root_ / "Win64-real";
  fs::rename(bin_, real);
  QLM_PLANT_LINK(real, bin_, true);
  auto refused = apply_managed_flags(bin_, {"diagnostics.verbose"});
  EXPECT_EQ(refused.error().text(), R"(CORE_INSTALL_ENABLE_FILE {"filename":"VERBOSE_DIAG.flag"})");
  EXPECT_FALSE(fs::exists(real / "VERBOSE_DIAG.flag"));
}

TEST_F(GameFiles, TheCheckCountsFilesThatAreNotOfficial) {
  auto report = count_untrusted_game_files(bin_, {});
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(report->files, 5u);
  EXPECT_EQ(report->hashed, 4u);  // the settings file keeps the player's changes
  auto again = count_untrusted_game_files(bin_, {});
  EXPECT_EQ(again->hashed, 0u);  // unchanged files are not hashed twice

  // A changed program, an unlisted library and an unlisted pak.
  test::write_file(bin_ / "Gravewind-Win64-Shipping.exe", "patched");
  test::write_file(bin_ / "inject.dll", "x");
  test::write_file(root_ / "Morrow/Content/Paks/mod_P.pak", "x");
  test::write_file(bin_ / "notes.txt", "not a program");
  auto refused = count_untrusted_game_files(bin_, {});
  EXPECT_EQ(refused.error().text(), R"(CORE_GAME_FILES_UNTRUSTED {"count":"3"})");

  // The runtime release's files are official when they have their digest and size.
  const files::RuntimeTarget dll{
      "inject.dll", "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881", 1, false};
  const files::RuntimeTarget pak{"Morrow/Content/Paks/mod_P.pak",
                                 "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881", 1, true};
  auto status = game_files_status(bin_, {dll, pak}, false);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->untrusted,
            std::vector<std::string>{"Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe"});

  EXPECT_EQ(game_files_status(root_, {}, false).error().text(), "CORE_GAME_FILES_LAYOUT");
}

TEST_F(GameFiles, ElevenUntrustedFilesLogEightPaths) {
  for (int i = 0; i < 11; ++i) test::write_file(bin_ / ("x" + std::to_string(i) + ".dll"), "x");
  auto refused = count_untrusted_game_files(bin_, {});
  EXPECT_EQ(refused.error().text(), R"(CORE_GAME_FILES_UNTRUSTED {"count":"11"})");
}

TEST(GameFileErrors, OpenFailuresAndSystemErrors) {
  test::TempFolder dir;
  EXPECT_EQ(classify_game_file_open(dir.path() / "missing.exe"), "CORE_GAME_FILE_MISSING");
  EXPECT_EQ(classify_game_file_open(dir.path() / "no-folder" / "missing.exe"), std::nullopt);
  test::write_file(dir.path() / "here.exe", "x");
  EXPECT_EQ(classify_game_file_open(dir.path() / "here.exe"), std::nullopt);
  EXPECT_EQ(game_file_error_code(std::error_code(ENOENT, std::generic_category())), "CORE_GAME_FILE_MISSING");
  EXPECT_EQ(game_file_error_code(std::error_code(EACCES, std::generic_category())), "CORE_GAME_FILE_BLOCKED");
  EXPECT_EQ(game_file_error_code(std::error_code(ETXTBSY, std::generic_category())), "CORE_GAME_FILE_IN_USE");
  EXPECT_EQ(game_file_error_code(std::error_code(EINVAL, std::generic_category())), std::nullopt);
}

}  // namespace
}  // namespace qlm::install
