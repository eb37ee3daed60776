/*
 * Checks how the three settings files are found, decoded, written and restored, against real files
 * in a temporary folder. Each test that touches the disk first builds a SettingsFolder, which
 * points the environment at that folder before any path is asked for. The tests then put raw bytes
 * in place, call the functions under test and compare the bytes left on disk. Refusals show in a
 * false result, and several tests also look for the reason in the launcher log.
 */
#include "launch/game_settings/settings_files.hpp"

#include <gtest/gtest.h>

#include "launch/settings_fixture.hpp"
#include "support/wine.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;
using test::SettingsFolder;
using test::utf16le;

TEST(SettingsFiles, LocatesTheThreeFilesBelowTheLocalDataFolder) {
  SettingsFolder s;
  const auto files = game_config_files();
  ASSERT_TRUE(files);
  EXPECT_EQ((*files)[0].path, s.folder() / "GameUserSettings.ini");
  EXPECT_EQ((*files)[1].path, s.folder() / "AshveilOptions.ini");
  EXPECT_EQ((*files)[2].path, s.folder() / "Engine.ini");
  EXPECT_EQ((*files)[2].root, s.root());
}

// An expected value means the bytes must decode to that text and encode back to the very same
// bytes; nullopt means refusal. The surrogate pair reads as the units D83D DE00, which is U+1F600
// and so F0 9F 98 80 in UTF-8. Byte strings with a NUL in them carry an explicit length, since a
// plain literal would end at the first NUL.
TEST(SettingsFiles, DecodesTheThreeEncodingsAndRefusesTextItCannotKeep) {
  struct Case {
    std::string name, bytes;
    std::optional<SettingsText> expected;
  } cases[] = {
      {"plain UTF-8", "a=1\r\nb=\xC3\xA9\n", SettingsText{"a=1\r\nb=\xC3\xA9\n", TextEncoding::utf8}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[X]\n", SettingsText{"[X]\n", TextEncoding::utf8_bom}},
      {"the mark alone", "\xEF\xBB\xBF", SettingsText{"", TextEncoding::utf8_bom}},
      {"UTF-16 with its mark", utf16le("[G]\r\nA=1\n"),
       SettingsText{"[G]\r\nA=1\n", TextEncoding::utf16le_bom}},
      {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
       SettingsText{"\xF0\x9F\x98\x80", TextEncoding::utf16le_bom}},
      {"empty", "", SettingsText{"", TextEncoding::utf8}},
      {"one byte", "x", SettingsText{"x", TextEncoding::utf8}},
      {"UTF-16 of odd length", std::string("\xFF\xFE\x41\x00\x42", 5), std::nullopt},
      {"UTF-16 unpaired high surrogate", std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), std::nullopt},
      {"UTF-16 lone low surrogate", std::string("\xFF\xFE\x00\xDE", 4), std::nullopt},
      {"UTF-16 high surrogate at the end", std::string("\xFF\xFE\x3D\xD8", 4), std::nullopt},
      {"big-endian mark", std::string("\xFE\xFF\x00\x41", 4), std::nullopt},
      {"UTF-8 with NUL", std::string("a\0b", 3), std::nullopt},
      {"UTF-16 with NUL", std::string("\xFF\xFE\x00\x00", 4), std::nullopt},
      {"invalid UTF-8", "a=\xC3\x28", std::nullopt},
      {"UTF-8 mark then invalid", "\xEF\xBB\xBF\xFF", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_text_file(c.bytes), c.expected) << c.name;
    if (c.expected) {
      EXPECT_EQ(encode_text(*c.expected), c.bytes) << c.name;
    }
  }
}

TEST(SettingsFiles, ReadsAndWritesBackInTheFileOwnEncoding) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::ashveil_options);
  // The result has two layers: the outer one tells of a failure, the inner optional is empty when
  // there is no file.
  EXPECT_EQ(*read_settings_text(file), std::nullopt);  // missing is no failure
  for (const std::string& bytes :
       {std::string("[G]\nA=1\n"), std::string("\xEF\xBB\xBF[G]\r\nA=1\r\n"), utf16le("[G]\r\nA=1\r\n")}) {
    s.put("AshveilOptions.ini", bytes);
    auto text = read_settings_text(file);
    ASSERT_TRUE(text && *text);
    // The decoded text comes without its mark, so the encoding has to travel with it for the write
    // to put the mark back.
    ASSERT_TRUE(write_settings_text(file, (*text)->text + "B=2\n", (*text)->encoding));
    const auto again = decode_text_file(s.get("AshveilOptions.ini"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->encoding, (*text)->encoding);
    EXPECT_EQ(again->text, (*text)->text + "B=2\n");
    EXPECT_FALSE(s.exists("AshveilOptions.ini.ashveil-tmp"));
  }
}

// The limit is inclusive and counts bytes on disk, not characters of text.
TEST(SettingsFiles, SizeLimitsOnReadAndWrite) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::engine);
  s.put("Engine.ini", std::string(kSettingsFileMaxBytes, 'a'));
  EXPECT_TRUE(read_settings_text(file));
  s.put("Engine.ini", std::string(kSettingsFileMaxBytes + 1, 'a'));
  // The error code is general; the log line carries the file name and the cause.
  EXPECT_EQ(read_settings_text(file).error().text(), "CORE_LAUNCH_SETTINGS_FAILED");
  EXPECT_NE(s.launcher_log().find("Engine.ini: not a settings file"), std::string::npos);

  s.put("Engine.ini", "old");
  // Half a mebibyte of text is more than a mebibyte as UTF-16.
  EXPECT_FALSE(
      write_settings_text(file, std::string(kSettingsFileMaxBytes / 2 + 1, 'a'), TextEncoding::utf16le_bom));
  EXPECT_EQ(s.get("Engine.ini"), "old");
  EXPECT_NE(s.launcher_log().find("would grow past the limit"), std::string::npos);
  // Two bytes a character and two for the mark: 2 * (limit / 2 - 1) + 2 is exactly the limit,
  // while the text refused above came to the limit plus 4.
  EXPECT_TRUE(
      write_settings_text(file, std::string(kSettingsFileMaxBytes / 2 - 1, 'a'), TextEncoding::utf16le_bom));
}

TEST(SettingsFiles, RefusesLinksAnywhereBelowTheRootAndFilesThatAreNotText) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::game_user_settings);
  // A folder in place of the file, and a file that is not text.
  fs::create_directories(s.path("GameUserSettings.ini"));
  EXPECT_FALSE(read_settings_text(file));
  fs::remove(s.path("GameUserSettings.ini"));
  s.put("GameUserSettings.ini", std::string("\xFE\xFF\x00\x41", 4));
  EXPECT_FALSE(read_settings_text(file));
  EXPECT_NE(s.launcher_log().find("not text the hub can keep exactly"), std::string::npos);

  s.put("GameUserSettings.ini", "a=1\n");
  // The settings folder itself is a link to a folder elsewhere.
  fs::create_directories(s.dir().path() / "elsewhere");
  // The file moves along with its folder, so a write that followed the link would change the moved
  // copy.
  fs::rename(s.folder(), s.dir().path() / "elsewhere" / "WindowsClient");
  QLM_PLANT_LINK(s.dir().path() / "elsewhere" / "WindowsClient", s.folder(), true);
  EXPECT_FALSE(read_settings_text(file));
  EXPECT_FALSE(write_settings_text(file, "b=2\n", TextEncoding::utf8));
  EXPECT_EQ(test::read_file(s.dir().path() / "elsewhere" / "WindowsClient" / "GameUserSettings.ini"),
            "a=1\n");
  EXPECT_NE(s.launcher_log().find("WindowsClient: is a link"), std::string::npos);
  // Removes the link itself, not the folder it points to, so that a real folder can take its
  // place.
  fs::remove(s.folder());
  fs::create_directories(s.folder());

  // The file itself is a link.
  test::write_file(s.dir().path() / "target.ini", "t=1\n");
  ASSERT_TRUE(test::make_link(s.dir().path() / "target.ini", s.path("GameUserSettings.ini"), false));
  EXPECT_FALSE(read_settings_text(file));
  EXPECT_FALSE(write_settings_text(file, "b=2\n", TextEncoding::utf8));
  // Restoring to nothing is a removal, and it too is refused on a link.
  EXPECT_FALSE(restore_settings_text(file, std::nullopt));
  EXPECT_EQ(test::read_file(s.dir().path() / "target.ini"), "t=1\n");
  fs::remove(s.path("GameUserSettings.ini"));
}

TEST(SettingsFiles, GuardRefusesPathsOutsideTheRootOrNotPlain) {
  SettingsFolder s;
  // Neither Morrow nor x.ini exists here, so parts that are missing do not make a path fail.
  EXPECT_TRUE(check_config_path(s.root(), s.root() / "Morrow" / "x.ini"));
  EXPECT_FALSE(check_config_path(s.root(), s.dir().path() / "other" / "x.ini"));
  // This would still resolve to a place under the root; the dot-dot part itself is what gets it
  // refused.
  EXPECT_FALSE(check_config_path(s.root(), s.root() / "Morrow" / ".." / "x.ini"));
  EXPECT_FALSE(check_config_path(s.root(), s.root() / "." / "x.ini"));
  EXPECT_FALSE(check_config_path(s.root(), s.root()));
  EXPECT_NE(s.launcher_log().find(" is not under its root"), std::string::npos);
  EXPECT_NE(s.launcher_log().find(": not a plain path"), std::string::npos);
}

TEST(SettingsFiles, AFailedWriteKeepsTheOldContentAndALeftoverTemporaryGoes) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::engine);
  s.put("Engine.ini", "old\r\n");
  // A plain leftover under the temporary's name must neither block the next write nor survive it.
  s.put("Engine.ini.ashveil-tmp", "left over by an interrupted write");
  ASSERT_TRUE(write_settings_text(file, "new\r\n", TextEncoding::utf8));
  EXPECT_EQ(s.get("Engine.ini"), "new\r\n");
  EXPECT_FALSE(s.exists("Engine.ini.ashveil-tmp"));

  // A temporary sibling that cannot be cleared (a folder with something in it) stops the write.
  fs::create_directories(s.path("Engine.ini.ashveil-tmp") / "busy");
  EXPECT_EQ(write_settings_text(file, "newer\r\n", TextEncoding::utf8).error().text(),
            "CORE_LAUNCH_SETTINGS_FAILED");
  EXPECT_EQ(s.get("Engine.ini"), "new\r\n");
}

TEST(SettingsFiles, RestorePutsBackTheOldBytesOrRemovesAFileThatWasNotThere) {
  SettingsFolder s;
  const auto file = s.file(ConfigKind::ashveil_options);
  const std::string before = utf16le("[Graphics]\r\nRhi=dx11\r\n");
  s.put("AshveilOptions.ini", before);
  // Holds the text and its encoding, or nothing had the file been missing; either form can be
  // handed to restore_settings_text.
  const auto previous = *read_settings_text(file);
  ASSERT_TRUE(write_settings_text(file, "changed", TextEncoding::utf8));
  // The file is UTF-8 by now, so the UTF-16 bytes come back only if the encoding is taken from the
  // saved value.
  ASSERT_TRUE(restore_settings_text(file, previous));
  EXPECT_EQ(s.get("AshveilOptions.ini"), before);
  ASSERT_TRUE(restore_settings_text(file, std::nullopt));
  EXPECT_FALSE(s.exists("AshveilOptions.ini"));
  EXPECT_TRUE(restore_settings_text(file, std::nullopt));  // already gone counts as done
}

}  // namespace
}  // namespace qlm::launch
