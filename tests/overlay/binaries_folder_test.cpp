// The executable's folder of an install status, and the existence test beside it.
#include "overlay/binaries_folder.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/wine.hpp"

namespace qlm::overlay {
namespace {

TEST(BinariesFolder, TheExecutablesFolderOrTheReasonThereIsNone) {
  test::TempFolder dir;
  // The nested Win64 folder makes the expected answer the direct parent of the executable, not the
  // temp folder itself.
  const auto exe = dir.path() / "Win64" / "Gravewind-Win64-Shipping.exe";
  std::filesystem::create_directories(exe.parent_path());
  test::write_file(exe, "game");
  EXPECT_EQ(resolve_game_binaries_dir(std::nullopt, exe.string()), exe.parent_path());
  // The status's own refusal is answered whole, its details kept.
  const app::CodedError not_exe("CORE_INSTALL_SAVED_FILE_NOT_EXE", {{"exe", "Gravewind-Win64-Shipping.exe"}});
  // A usable executable path is passed along with the refusal, which shows that the refusal wins
  // over the path.
  EXPECT_EQ(resolve_game_binaries_dir(not_exe, exe.string()).error(), not_exe);
  EXPECT_EQ(resolve_game_binaries_dir(std::nullopt, std::nullopt).error().code(), "CORE_REALM_LOCATE_GAME");
  // The name sits in a real folder but is never written, so only the missing file can cause this
  // code.
  EXPECT_EQ(resolve_game_binaries_dir(std::nullopt, (dir.path() / "gone.exe").string()).error().code(),
            "CORE_SERVERS_INSTALL_MISSING");
  // The root path has no file name, so it cannot name an executable even though it exists.
  EXPECT_EQ(resolve_game_binaries_dir(std::nullopt, "/").error().code(), "CORE_LAUNCH_INVALID_INSTALL_PATH");
}

TEST(BinariesFolder, PathsExistThroughLinksOnly) {
  test::TempFolder dir;
  test::write_file(dir.path() / "file", "x");
  QLM_PLANT_LINK(dir.path() / "file", dir.path() / "link", false);
  QLM_PLANT_LINK(dir.path() / "missing", dir.path() / "dangling", false);
  EXPECT_TRUE(path_exists(dir.path() / "file"));
  EXPECT_TRUE(path_exists(dir.path() / "link"));
  EXPECT_TRUE(path_exists(dir.path()));
  // The link entry itself is there, but its target is not, so the answer follows the link.
  EXPECT_FALSE(path_exists(dir.path() / "dangling"));
  EXPECT_FALSE(path_exists(dir.path() / "missing"));
  // A path below a regular file must give plain false as well, not an exception.
  EXPECT_FALSE(path_exists(dir.path() / "file" / "below"));
}

}  // namespace
}  // namespace qlm::overlay
