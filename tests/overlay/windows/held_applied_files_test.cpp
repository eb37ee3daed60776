// The files the pre-play check hands back are held open shared for reading only: until the
// check's answer is dropped nobody can write, rename or delete them, and anyone may read them.
#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "overlay/applied_checks.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay/overlay_fixture.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {
namespace {

using namespace fixture;
namespace fs = std::filesystem;

bool can_change(const fs::path& path) {
  if (std::ofstream(path, std::ios::binary | std::ios::app)) return true;
  std::error_code ec;
  fs::rename(path, fs::path(path.string() + ".moved"), ec);
  if (!ec) return true;
  return fs::remove(path, ec) && !ec;
}

TEST(WindowsAppliedHolds, CheckedFilesCannotChangeUntilReleased) {
  test::TempFolder temp;
  const Folders f{temp.path() / "game", temp.path() / "state"};
  const ApplyContext ctx{f.game, f.state};
  make_before(f);
  ASSERT_TRUE(apply_overlay_release(ctx, release_v2(), f.game.string(), false, 1, {}).has_value());
  const Applied applied =
      app::read_json_file<Applied>(app::JsonFileStore(f.state), kAppliedFile).value().value();
  std::vector<fs::path> checked;  // the stamped pak is judged without being opened, so not held
  for (const auto& file : applied.files)
    if (file.role != "CONTENT_PAK") checked.push_back(f.game / file.path);
  ASSERT_EQ(checked.size(), 3u);
  {
    auto check = check_applied_files(f.game, applied);
    ASSERT_TRUE(std::holds_alternative<AppliedFilesHeld>(check));
    for (const auto& path : checked) {
      EXPECT_FALSE(can_change(path)) << path.string();
      EXPECT_TRUE(get_file(path).has_value()) << path.string();
    }
  }
  for (const auto& path : checked) EXPECT_TRUE(can_change(path)) << "released: " << path.string();
}

}  // namespace
}  // namespace qlm::overlay
