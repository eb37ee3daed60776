#include "launch/graphics/display_choice.hpp"

#include <gtest/gtest.h>

#include "launch/settings_fixture.hpp"
#include "support/wine.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

class Choices : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(s.app_data()); }
  fs::path video() { return *video_choice_path(); }
  fs::path dlss() { return *dlss_choice_path(); }
  test::SettingsFolder s;
};

TEST_F(Choices, LoadsOnlyAStrictVersionOneRecord) {
  struct Case {
    std::string text;
    std::optional<DisplayMode> expected;
  } cases[] = {
      {R"({"version":1,"displayMode":"windowed"})", DisplayMode::windowed},
      {R"({"displayMode":"fullscreen","version":1})", DisplayMode::fullscreen},
      {R"([1,"windowed"])", DisplayMode::windowed},
      {R"({"version":1,"displayMode":{"borderless":null}})", DisplayMode::borderless},
      {R"([1,"windowed",3])", std::nullopt},
      {R"([1])", std::nullopt},
      {R"({"version":2,"displayMode":"windowed"})", std::nullopt},
      {R"({"version":1,"displayMode":"Windowed"})", std::nullopt},
      {R"({"version":1,"displayMode":"windowed","extra":0})", std::nullopt},
      {R"({"version":1,"version":1,"displayMode":"windowed"})", std::nullopt},
      {R"({"version":1})", std::nullopt},
      {R"({"version":1.0,"displayMode":"windowed"})", std::nullopt},
      {R"({"version":null,"displayMode":"windowed"})", std::nullopt},
      {R"("windowed")", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) {
    test::write_file(video(), c.text);
    EXPECT_EQ(load_display_choice(video()), c.expected) << c.text;
  }
  test::write_file(video(), R"({"version":2,"displayMode":"windowed"})");
  EXPECT_EQ(read_display_choice(), DisplayMode::borderless);
}

TEST_F(Choices, SizeDirectoriesAndLinksMakeAnAbsentChoice) {
  std::string padded = R"({"version":1,"displayMode":"windowed"})";
  padded += std::string(kChoiceFileMaxBytes - padded.size(), ' ');
  test::write_file(video(), padded);
  EXPECT_EQ(load_display_choice(video()), DisplayMode::windowed);
  test::write_file(video(), padded + " ");
  EXPECT_EQ(load_display_choice(video()), std::nullopt);

  fs::create_directory(dlss());
  EXPECT_FALSE(load_dlss_choice(dlss()));
  fs::remove(dlss());

  test::write_file(dlss(), R"({"version":1,"dlss":true})");
  EXPECT_TRUE(load_dlss_choice(dlss()));
  test::write_file(dlss(), R"({"version":1,"dlss":false})");
  EXPECT_FALSE(load_dlss_choice(dlss()));
  fs::remove(dlss());

  // A link to a valid record is refused: its metadata is taken without following it.
  test::write_file(s.dir().path() / "elsewhere.json", R"({"version":1,"dlss":true})");
  QLM_PLANT_LINK(s.dir().path() / "elsewhere.json", dlss(), false);
  EXPECT_FALSE(load_dlss_choice(dlss()));
}

TEST_F(Choices, SavesTheIndentedRecordThroughATemporaryFile) {
  ASSERT_TRUE(save_display_choice(video(), DisplayMode::windowed));
  ASSERT_TRUE(save_display_choice(video(), DisplayMode::windowed));
  EXPECT_EQ(test::read_file(video()), "{\n  \"version\": 1,\n  \"displayMode\": \"windowed\"\n}");
  ASSERT_TRUE(save_dlss_choice(dlss(), true));
  EXPECT_EQ(test::read_file(dlss()), "{\n  \"version\": 1,\n  \"dlss\": true\n}");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(s.app_data())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"gravewind-dlss.json", "gravewind-video.json"}));
  ASSERT_TRUE(remove_choice_file(video()));
  EXPECT_TRUE(remove_choice_file(video()));
  EXPECT_FALSE(fs::exists(video()));
}

TEST_F(Choices, AFailedDlssSavePutsTheDisplayChoiceAndTheSettingsFilesBack) {
  const auto files = s.files();
  s.put("GameUserSettings.ini", "old\r\n");
  // The DLSS file cannot be replaced: a folder with something in it stands at its name.
  fs::create_directories(dlss() / "x");
  auto save = [&](std::optional<DisplayMode> mode, bool with_dlss) {
    WriteSet set{{files[0], "new\r\n", TextEncoding::utf8, SettingsText{"old\r\n", TextEncoding::utf8}},
                 {files[1], "opts", TextEncoding::utf8, std::nullopt}};
    auto plan = prepare_choice_save(mode, with_dlss);
    EXPECT_TRUE(plan);
    auto choices = choice_writes(*plan);
    EXPECT_TRUE(choices);
    for (auto& w : *choices) set.push_back(std::move(w));
    return commit_settings_writes(std::move(set));
  };

  // No display choice before: the one just written is removed.
  EXPECT_EQ(save(DisplayMode::windowed, true).error().text(), "CORE_LAUNCH_SETTINGS_FAILED");
  EXPECT_FALSE(fs::exists(video()));
  EXPECT_EQ(s.get("GameUserSettings.ini"), "old\r\n");
  EXPECT_FALSE(s.exists("AshveilOptions.ini"));

  // An earlier display choice is written back as it was.
  ASSERT_TRUE(save_display_choice(video(), DisplayMode::fullscreen));
  const auto before = test::read_file(video());
  EXPECT_FALSE(save(DisplayMode::windowed, false));
  EXPECT_EQ(test::read_file(video()), before);
  EXPECT_EQ(s.get("GameUserSettings.ini"), "old\r\n");
}

TEST_F(Choices, ACommitWithoutFailureKeepsTheNewTexts) {
  auto plan = prepare_choice_save(std::nullopt, false);
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->video);
  auto choices = choice_writes(*plan);
  ASSERT_TRUE(choices);
  ASSERT_TRUE(commit_settings_writes(*choices));
  EXPECT_FALSE(load_dlss_choice(dlss()));
  EXPECT_TRUE(fs::exists(dlss()));
  EXPECT_FALSE(fs::exists(video()));
  auto none = choice_writes(ChoiceSave{});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  ASSERT_TRUE(commit_settings_writes(*none));
}

}  // namespace
}  // namespace qlm::launch
