// The drive scan's Linux form: the home folder and the root are its drives (on Windows the
// fixed drives of the machine are).
#include <gtest/gtest.h>

#include "play/gravewind_starter.hpp"
#include "play/folder_resolution_fixture.hpp"

namespace qlm::play {
namespace {

TEST_F(FolderResolution, AFolderFoundByTheDriveScanIsUsedOnlyOnceConfirmed) {
  const auto game = folders_.game("home/Games/Gravewind");
  EXPECT_EQ(resolve(R"([{"button":"cancel"},{"cancel":true}])"),
            std::unexpected(std::string(kStarterMissing)));
  EXPECT_EQ(prompts(), (std::vector<std::string>{kFolderTitle, kPickerTitle}));
  EXPECT_EQ(stored(), std::nullopt);
  EXPECT_EQ(folder_of(resolve(R"([{"button":"confirm"}])")), game);
  EXPECT_EQ(stored(), game);
  // The quiet variants never search.
  fs::remove(folders_.data_dir() / "gravewind-starter.json");
  EXPECT_EQ(launch::resolve_game_folder(), std::nullopt);
}

}  // namespace
}  // namespace qlm::play
