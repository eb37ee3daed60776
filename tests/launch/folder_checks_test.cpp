#include "launch/game_settings/folder_checks.hpp"

#include <gtest/gtest.h>

namespace qlm::launch {
namespace {

TEST(FolderChecks, MatchPathTailFindsTheInstallFolder) {
  EXPECT_EQ(match_path_tail("/games/Gravewind/morrow/BINARIES/win64", 3),
            std::filesystem::path("/games/Gravewind"));
  EXPECT_EQ(match_path_tail("/games/Gravewind/morrow/BINARIES/win64", 2), std::nullopt);
  EXPECT_EQ(match_path_tail("/games/Gravewind/Morrow/Binaries", 2),
            std::filesystem::path("/games/Gravewind"));
  EXPECT_EQ(match_path_tail("/games/Gravewind/Morrow", 1), std::filesystem::path("/games/Gravewind"));
  EXPECT_EQ(match_path_tail("Morrow", 1), std::nullopt);
  EXPECT_EQ(match_path_tail("/Morrow", 1), std::nullopt);
  EXPECT_EQ(match_path_tail("g/Morrow/Binaries/Win64", 3), std::filesystem::path("g"));
  EXPECT_EQ(match_path_tail("/g/Morrow", 0), std::nullopt);
  EXPECT_EQ(match_path_tail("/g/Morrow", 4), std::nullopt);
}

TEST(FolderChecks, ChildEnvironmentDropsTheLauncherOwnVariables) {
  for (const char* dropped : {"Qlm_Home", "ashveil_backend_url", "WebView2_User_Data_Folder", "QLM_WEBVIEW",
                              "webkit_disable_sandbox_this_is_dangerous", "", "=C:", "A=B"})
    EXPECT_EQ(child_environment_entry(dropped, "v"), std::nullopt) << dropped;
  EXPECT_EQ(child_environment_entry(std::string_view("X\0Y", 3), "v"), std::nullopt);
  for (const char* kept : {"PATH", "TEMP", "QLM", "ASHVEIL"}) {
    auto e = child_environment_entry(kept, "v=1");
    ASSERT_TRUE(e) << kept;
    EXPECT_EQ(e->name, kept);
    EXPECT_EQ(e->entry, std::string(kept) + "=v=1");
  }
  EXPECT_EQ(child_environment_entry("N\xFF", "v")->name, "N\xEF\xBF\xBD");
}

TEST(FolderChecks, OpenFounderMembership) {
  EXPECT_TRUE(is_open_founder_membership("gravewind", "gravewind", "active"));
  EXPECT_TRUE(is_open_founder_membership("gravewind", "gravewind", "processing"));
  EXPECT_TRUE(is_open_founder_membership("gravewind", "gravewind", "scheduled"));
  EXPECT_FALSE(is_open_founder_membership("gravewind", "gravewind", "ended"));
  EXPECT_FALSE(is_open_founder_membership("gravewind", "gravewind", "cancelled"));
  EXPECT_FALSE(is_open_founder_membership("gravewind", "gravewind", "Active"));
  EXPECT_FALSE(is_open_founder_membership("gravewind", "Gravewind", "active"));
}

}  // namespace
}  // namespace qlm::launch
