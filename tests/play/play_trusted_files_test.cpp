// The game-file check before play over a folder the launcher itself changed: the runtime
// release's files (a content pak among them) and the applied overlay's files count as official.
#include "play/direct/play_trusted_files.hpp"

#include <gtest/gtest.h>

#include "install/game_files/game_files_check.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

// SHA-256 of "x".
const std::string kX = "2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881";

fs::path install_test_build(const fs::path& root) {
  fs::create_directories(root);
  fs::copy(test::build_path(QLM_TEST_BUILD_FOLDER) / "files", root, fs::copy_options::recursive);
  return root;
}

TEST(PlayTrustedFiles, RuntimeAndOverlayFilesPassTheCheck) {
  install::clear_game_file_stamps_for_tests();
  test::TempFolder dir;
  const auto root = install_test_build(dir.path() / "Gravewind");
  const auto bin = root / "Morrow/Binaries/Win64";
  test::write_file(bin / "Ashveil.dll", "x");
  test::write_file(root / "Morrow/Content/Paks/Ashveil_P.pak", "x");
  test::write_file(root / "Morrow/Content/Paks/zz_overlay_P.pak", "x");
  test::write_file(bin / "overlay.asi", "x");

  RuntimeRelease runtime{
      "1.0.0", "stable", {{"Ashveil.dll", kX, 1}, {"Morrow/Content/Paks/Ashveil_P.pak", kX, 1}}, {}};
  overlay::Applied applied;
  applied.files.push_back({"Morrow/Content/Paks/zz_overlay_P.pak", "content", "base", 1, kX, std::nullopt});
  applied.files.push_back({"Morrow/Binaries/Win64/overlay.asi", "binary", "base", 1, kX, std::nullopt});

  struct Case {
    const char* name;
    std::optional<RuntimeRelease> runtime;
    std::optional<overlay::Applied> applied;
    std::string answer;
  };
  auto with_targets = runtime;
  with_targets.targets = {{"Ashveil.dll", kX, 1, false}, {"Morrow/Content/Paks/Ashveil_P.pak", kX, 1, true}};
  const Case cases[] = {
      {"nothing trusted", std::nullopt, std::nullopt, R"(CORE_GAME_FILES_UNTRUSTED {"count":"4"})"},
      {"the overlay only", std::nullopt, applied, R"(CORE_GAME_FILES_UNTRUSTED {"count":"2"})"},
      // The release's files alone name their pak as if it lay in the executable's folder.
      {"runtime files without their list", runtime, applied, R"(CORE_GAME_FILES_UNTRUSTED {"count":"1"})"},
      {"the runtime's target list and the overlay", with_targets, applied, ""},
  };
  for (const auto& c : cases) {
    auto report = install::count_untrusted_game_files(bin, play_trusted_files(c.runtime, c.applied));
    EXPECT_EQ(report ? std::string() : report.error().text(), c.answer) << c.name;
  }
}

}  // namespace
}  // namespace qlm::play
