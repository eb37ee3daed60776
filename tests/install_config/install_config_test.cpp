// install.json, the official executable, the folder a player picks and the game's layout.
#include "install_config/install_config.hpp"

#include <gtest/gtest.h>

#include "install/game_build.hpp"
#include "install_config/game_folder.hpp"
#include "support/open_access.hpp"
#include "support/portable_paths.hpp"
#include "support/wine.hpp"

namespace qlm::install_config {
namespace {

namespace fs = std::filesystem;

class InstallConfig : public ::testing::Test {
 protected:
  test::TempFolder dir_;
};

TEST_F(InstallConfig, TheFileReadsLeniently) {
  const auto data = dir_.path();
  EXPECT_EQ(read_install_config(data), std::nullopt);
  for (const char* text : {"{}", R"({"game_exe_path":null})", "not json"}) {
    test::write_file(data / "install.json", text);
    EXPECT_EQ(read_install_config(data), std::nullopt) << text;
  }
  test::write_file(data / "install.json", R"({"other":1,"game_exe_path":"relative\\odd"})");
  EXPECT_EQ(read_install_config(data), "relative\\odd");  // as written, never checked
}

TEST_F(InstallConfig, WritingStoresThePathAndFollowsTheStarterChoice) {
  const auto root = test::install_test_build(dir_.path() / "games" / "Gravewind");
  const auto exe = game_exe_in_root(root);
  const auto data = dir_.path() / "data";
  fs::create_directories(data);
  ASSERT_TRUE(write_install_config_in(data, exe));
  EXPECT_EQ(test::read_file(data / "install.json"),
            "{\n  \"game_exe_path\": " + test::json_quoted(exe) + "\n}");
  EXPECT_EQ(test::read_file(data / "gravewind-starter.json"),
            "{\n  \"version\": 1,\n  \"folder\": " + test::json_quoted(root) + "\n}");
  EXPECT_EQ(official_game_exe_in(data), exe);

  // A path with no game folder above it clears the stored choice.
  ASSERT_TRUE(write_install_config_in(data, dir_.path() / "elsewhere" / "Gravewind-Win64-Shipping.exe"));
  EXPECT_FALSE(fs::exists(data / "gravewind-starter.json"));
  EXPECT_EQ(official_game_exe_in(data), dir_.path() / "elsewhere" / "Gravewind-Win64-Shipping.exe");

  // The stored choice wins over install.json while it checks out as trusted.
  test::write_file(data / "gravewind-starter.json",
                   "{\"version\":1,\"folder\":" + test::json_quoted(root) + "}");
  EXPECT_EQ(official_game_exe_in(data), exe);

  // A folder in place of the file: the write fails and says so.
  fs::remove(data / "install.json");
  fs::create_directories(data / "install.json" / "busy");
  EXPECT_EQ(write_install_config_in(data, exe).error().text(), "CORE_INSTALL_CONFIG_FAILED");
}

TEST_F(InstallConfig, AStoredChoiceOthersMayWriteGivesWayToInstallJson) {
  const auto root = test::install_test_build(dir_.path() / "games" / "Gravewind");
  const auto data = dir_.path() / "data";
  fs::create_directories(data);
  const auto elsewhere = dir_.path() / "elsewhere" / "Gravewind-Win64-Shipping.exe";
  ASSERT_TRUE(write_install_config_in(data, elsewhere));
  test::write_file(data / "gravewind-starter.json",
                   "{\"version\":1,\"folder\":" + test::json_quoted(root) + "}");
  EXPECT_EQ(official_game_exe_in(data), game_exe_in_root(root));
  if (!test::make_untrusted(root)) {
    if (test::under_wine()) GTEST_SKIP() << test::kAccessListNotKept;
    FAIL() << "the game folder could not be opened to others";
  }
  EXPECT_EQ(official_game_exe_in(data), elsewhere);
}

// The system's own words for a folder where the file goes: Windows numbers its messages.
#ifdef _WIN32
constexpr const char* kSystemTextOfAFolderInTheWay = "cannot write install.json: error ";
#else
constexpr const char* kSystemTextOfAFolderInTheWay = "install.json: Is a directory";
#endif

// A write the system refuses is logged with the system's own error text, not the store's kind.
TEST_F(InstallConfig, AFailedWriteLogsTheSystemsErrorText) {
  test::EnvGuard env;
  env.set("LOCALAPPDATA", (dir_.path() / "local").string());
  const auto data = dir_.path() / "data";
  fs::create_directories(data / "install.json" / "busy");
  EXPECT_EQ(write_install_config_in(data, dir_.path() / "Gravewind-Win64-Shipping.exe").error().text(),
            "CORE_INSTALL_CONFIG_FAILED");
  const auto log = test::read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log");
  EXPECT_NE(log.find("CORE_INSTALL_CONFIG_FAILED"), std::string::npos) << log;
  EXPECT_NE(log.find(kSystemTextOfAFolderInTheWay), std::string::npos) << log;
  EXPECT_EQ(log.find("\"io\""), std::string::npos) << log;
}

TEST_F(InstallConfig, PickedFoldersLeadToTheCanonicalExecutable) {
  const auto root = test::install_test_build(dir_.path() / "Gravewind");
  const auto exe = fs::canonical(game_exe_in_root(root));
  for (const auto& picked :
       {root, root / "Morrow", root / "Morrow/Binaries/Win64", root / "Morrow/../Morrow/"})
    EXPECT_EQ(validate_game_folder(picked), exe) << picked;
  const std::string not_found = R"(CORE_INSTALL_EXE_NOT_FOUND {"exe":"Gravewind-Win64-Shipping.exe"})";
  EXPECT_EQ(validate_game_folder(dir_.path() / "missing").error().text(), "CORE_INSTALL_FOLDER_MISSING");
  EXPECT_EQ(validate_game_folder(exe).error().text(), "CORE_INSTALL_SELECT_FOLDER_NOT_FILE");
  fs::create_directories(dir_.path() / "empty");
  EXPECT_EQ(validate_game_folder(dir_.path() / "empty").error().text(), not_found);

  // Upper case is the same name.
  const auto upper = dir_.path() / "upper" / "GRAVEWIND-WIN64-SHIPPING.EXE";
  fs::create_directories(upper.parent_path());
  test::write_file(dir_.path() / "upper" / "Gravewind-Win64-Shipping.exe", "MZ");
  EXPECT_TRUE(validate_game_folder(dir_.path() / "upper"));
}

// A link to the game folder leads to its executable; a link named as the executable to another
// file is refused by its final name.
TEST_F(InstallConfig, LinksAreJudgedByWhatTheyReach) {
  const auto root = test::install_test_build(dir_.path() / "Gravewind");
  const auto via = dir_.path() / "via";
  QLM_PLANT_LINK(root, via, true);
  EXPECT_EQ(validate_game_folder(via), fs::canonical(game_exe_in_root(root)));
  const auto linked = dir_.path() / "linked";
  fs::create_directories(linked);
  test::write_file(dir_.path() / "other.exe", "MZ");
  QLM_PLANT_LINK(dir_.path() / "other.exe", linked / "Gravewind-Win64-Shipping.exe", false);
  EXPECT_EQ(validate_game_folder(linked).error().text(),
            R"(CORE_INSTALL_SELECT_EXE {"exe":"Gravewind-Win64-Shipping.exe"})");
}

TEST(GameLayout, RootFromTheExecutablesFolder) {
  EXPECT_EQ(game_root_from_exe("/g/MORROW/Binaries/win64"), fs::path("/g"));
  EXPECT_EQ(game_root_from_exe("/g/Morrow/Binaries/Win64/"), fs::path("/g"));
  for (const char* bad : {"/g/Morrow/Binaries", "Binaries/Win64", "/Morrow/Win64/Binaries", "/"})
    EXPECT_EQ(game_root_from_exe(bad).error().text(), "CORE_GAME_FILES_LAYOUT") << bad;
  EXPECT_EQ(game_root_from_path("/d/Games/Gravewind/Morrow/Binaries/Win64"), fs::path("/d/Games/Gravewind"));
  EXPECT_EQ(game_root_from_path("/d/Games/MORROW"), fs::path("/d/Games"));
  EXPECT_EQ(game_root_from_path("/Morrow"), std::nullopt);
  EXPECT_EQ(game_root_from_path("/d/Games"), std::nullopt);
}

}  // namespace
}  // namespace qlm::install_config
