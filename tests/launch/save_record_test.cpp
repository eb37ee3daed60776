// What a graphics save cut short leaves, finished or cleared by the next start, save or Play: the
// moves a save record names, the temporaries of a save without one, and records that are not
// what a save writes.
#include "launch/game_settings/save_record.hpp"

#include <gtest/gtest.h>

#include "launch/graphics/display_choice.hpp"
#include "launch/graphics/graphics_settings.hpp"
#include "launch/settings_fixture.hpp"
#include "platform/utf8_path.hpp"
#include "support/portable_paths.hpp"
#include "support/wine.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

// Sets up old texts for two settings files, so a test can tell a finished move (new text) from a
// refused one (old text). The members are public because the lambdas in the case table reach them
// through a SaveRecords reference, which protected access would not allow from the derived test
// class.
class SaveRecords : public ::testing::Test {
 public:
  void SetUp() override {
    fs::create_directories(s.folder());
    fs::create_directories(s.app_data());
    s.put("GameUserSettings.ini", "old user");
    s.put("AshveilOptions.ini", "old options");
  }
  // The record lives in the app data folder, while a temporary sits beside the file it will
  // replace.
  fs::path record() const { return s.app_data() / platform::utf8_path(kSaveRecordFile); }
  fs::path temp(const std::string& name) const { return s.path(name + ".ashveil-tmp"); }
  // Writes the record through the production writer, so these tests follow its format. It does not
  // ask for the temporaries to exist, and an ASSERT failing here ends only this helper, not the
  // calling test.
  void put_record(const std::vector<fs::path>& files) const {
    std::vector<GameConfigFile> named;
    for (const auto& f : files) named.push_back({s.root(), f});
    ASSERT_TRUE(write_save_record(s.app_data(), named));
  }
  test::SettingsFolder s;
};

TEST_F(SaveRecords, ARecordFinishesItsMovesAndNoRecordRemovesTheTemporaries) {
  // Cut after the first move: the second file's new text still waits beside it.
  test::write_file(temp("AshveilOptions.ini"), "new options");
  // The first file stands for a move already made: it has its new text and no temporary left. The
  // record still names it, so finishing must accept a missing temporary and carry on with the next
  // file.
  s.put("GameUserSettings.ini", "new user");
  const auto video = *video_choice_path();
  // The display choice is part of the same save and is moved by the same record as the settings
  // files.
  test::write_file(video.string() + ".ashveil-tmp", R"({"version":1,"displayMode":"windowed"})");
  put_record({s.path("GameUserSettings.ini"), s.path("AshveilOptions.ini"), video});
  ASSERT_TRUE(finish_graphics_save());
  EXPECT_EQ(s.get("GameUserSettings.ini"), "new user");
  EXPECT_EQ(s.get("AshveilOptions.ini"), "new options");
  EXPECT_EQ(load_display_choice(video), DisplayMode::windowed);
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_FALSE(fs::exists(temp("AshveilOptions.ini")));

  // Cut before its record: nothing moves, and the temporaries (the older writer's too) go.
  test::write_file(temp("GameUserSettings.ini"), "newer user");
  // Engine.ini itself does not exist here, so its temporary must be found by name and removed
  // without creating the file.
  test::write_file(temp("Engine.ini"), "newer engine");
  test::write_file(video.string() + ".tmp", "{");
  ASSERT_TRUE(finish_graphics_save());
  EXPECT_EQ(s.get("GameUserSettings.ini"), "new user");
  EXPECT_FALSE(s.exists("Engine.ini"));
  for (const auto& left :
       {temp("GameUserSettings.ini"), temp("Engine.ini"), fs::path(video.string() + ".tmp")})
    EXPECT_FALSE(fs::exists(left)) << left.string();
  // Nothing left: nothing to do.
  ASSERT_TRUE(finish_graphics_save());
  // With neither record nor temporaries, the call succeeds and the text from the first recovery
  // stays.
  EXPECT_EQ(s.get("AshveilOptions.ini"), "new options");
}

// Each case plants a record that must not be obeyed. The call still succeeds, drops the record and
// clears the temporaries of the settings files, so a bad record cannot block later starts.
TEST_F(SaveRecords, RecordsAndTemporariesASaveNeverWritesMoveNothing) {
  struct Case {
    const char* name;
    std::function<void(SaveRecords&)> plant;
    std::function<void(SaveRecords&)> check;
  };
  const std::vector<Case> cases{
      {"a record naming a file that is no settings file",
       [](SaveRecords& t) {
         const auto elsewhere = t.s.dir().path() / "elsewhere.ini";
         test::write_file(elsewhere.string() + ".ashveil-tmp", "planted");
         t.put_record({elsewhere});
       },
       [](SaveRecords& t) {
         // The temporary must survive as well: a path that is not a settings file is neither moved
         // nor cleaned up.
         const auto elsewhere = t.s.dir().path() / "elsewhere.ini";
         EXPECT_FALSE(fs::exists(elsewhere));
         EXPECT_TRUE(fs::exists(elsewhere.string() + ".ashveil-tmp"));
       }},
      {"a record that is not the record",
       [](SaveRecords& t) {
         test::write_file(t.temp("GameUserSettings.ini"), "cut");
         // The JSON ends inside a string, as a write cut short would leave it.
         test::write_file(t.record(), R"({"version":1,"files":[")");
       },
       [](SaveRecords& t) { EXPECT_EQ(t.s.get("GameUserSettings.ini"), "old user"); }},
      {"a record of another version",
       [](SaveRecords& t) {
         // Apart from the version number this record is well formed and names a real settings
         // file, so the version alone has to stop the move. json_quoted escapes the backslashes a
         // Windows path contains.
         test::write_file(t.temp("GameUserSettings.ini"), "cut");
         test::write_file(t.record(), R"({"version":2,"files":[)" +
                                          test::json_quoted(t.s.path("GameUserSettings.ini")) + "]}");
       },
       [](SaveRecords& t) { EXPECT_EQ(t.s.get("GameUserSettings.ini"), "old user"); }},
  };
  // The cases share one folder with no reset between them. That works because each must end
  // without a record and without a GameUserSettings.ini temporary, which the last two checks
  // confirm.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant(*this);
    ASSERT_TRUE(finish_graphics_save());
    c.check(*this);
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_FALSE(fs::exists(temp("GameUserSettings.ini")));
  }
}

TEST_F(SaveRecords, ALinkAtATemporaryIsNeverMovedIntoPlace) {
  const auto outside = s.dir().path() / "outside.ini";
  test::write_file(outside, "planted");
  // Renaming the link into place would turn GameUserSettings.ini into a link to a file outside the
  // settings folder.
  QLM_PLANT_LINK(outside, temp("GameUserSettings.ini"), false);
  put_record({s.path("GameUserSettings.ini")});
  EXPECT_FALSE(finish_graphics_save());
  EXPECT_EQ(s.get("GameUserSettings.ini"), "old user");
  EXPECT_EQ(test::read_file(outside), "planted");
  // The link went with the refusal; the next try finds the record alone and removes it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp("GameUserSettings.ini"))));
  ASSERT_TRUE(finish_graphics_save());
  EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
}  // namespace qlm::launch
