/*
 * Checks which relative paths count as a content pak, and how such a path is joined to a game
 * folder. The first test is a pure string table and touches no disk. The second builds a folder
 * tree step by step, so the same pak path is accepted while nothing exists and refused once a link
 * stands on the way.
 */
#include "install/content_paks.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

TEST(ContentPaks, TheAcceptedForm) {
  const std::string prefix = "Morrow/Content/Paks/";
  struct Case {
    std::string text;
    bool ok;
  };
  // The folder part must match in case while the extension may be upper case. The length cases sit
  // on the boundary: 92 letters plus ".pak" make a 96-character file name and pass, 93 make 97 and
  // fail.
  for (const auto& c : std::vector<Case>{{prefix + "Morrow_0-WindowsClient.pak", true},
                                         {prefix + "Morrow_0-WindowsClient.PAK", true},
                                         {"morrow/content/paks/Morrow_0-WindowsClient.pak", false},
                                         {prefix + "a.pak", true},
                                         {prefix + ".pak", false},
                                         {prefix + std::string(92, 'a') + ".pak", true},
                                         {prefix + std::string(93, 'a') + ".pak", false},
                                         {prefix + "a..b.pak", false},
                                         {prefix + "a b.pak", false},
                                         {prefix + "sub/a.pak", false},
                                         {prefix + "a\\b.pak", false},
                                         {prefix + "a.utoc", false}})
    EXPECT_EQ(is_content_pak_path(c.text), c.ok) << c.text;
}

TEST(ContentPaks, TheJoinRefusesLinksOnTheWay) {
  test::TempFolder dir;
  const std::string pak = "Morrow/Content/Paks/Extra.pak";
  EXPECT_EQ(check_content_pak_path(dir.path(), pak), dir.path() / pak);  // nothing exists yet
  EXPECT_EQ(check_content_pak_path(dir.path(), "Morrow/Extra.pak").error().text(),
            "CORE_GAME_FILES_UNSAFE_PAK");
  fs::create_directories(dir.path() / "elsewhere");
  fs::create_directories(dir.path() / "Morrow");
  // Only Morrow was created before this, so the name Content is still free for the link. Its
  // target lies inside the same root, and the path is refused all the same.
  QLM_PLANT_LINK(dir.path() / "elsewhere", dir.path() / "Morrow/Content", true);
  EXPECT_EQ(check_content_pak_path(dir.path(), pak).error().text(), "CORE_GAME_FILES_UNSAFE_PAK");
  EXPECT_EQ(staged_file_name(dir.path() / pak), dir.path() / "Morrow/Content/Paks/Extra.pak.ashveil-new");
}

}  // namespace
}  // namespace qlm::install
