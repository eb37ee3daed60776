// The Windows forms of the small system services: data folders, environment, free space,
// languages, process facts and listing, volume kind and the display queries.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/data_folders.hpp"
#include "platform/display_devices.hpp"
#include "platform/environment.hpp"
#include "platform/free_space.hpp"
#include "platform/process_facts.hpp"
#include "platform/utf8_path.hpp"
#include "platform/process_list.hpp"
#include "platform/system_languages.hpp"
#include "platform/system_opener.hpp"
#include "platform/volume_kind.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

TEST(WindowsDataFolders, TheEnvironmentFirstThenTheKnownFolders) {
  test::EnvGuard env;
  // Neither folder is created here, so an absolute value has to come back as it stands, whether or
  // not it exists.
  env.set("APPDATA", "C:\\qlm\\roaming");
  env.set("LOCALAPPDATA", "C:\\qlm\\local");
  EXPECT_EQ(roaming_data_dir()->wstring(), L"C:\\qlm\\roaming");
  EXPECT_EQ(local_data_dir()->wstring(), L"C:\\qlm\\local");
  // A relative value is no folder: the shell's known folders stand in.
  env.set("APPDATA", "relative");
  // One variable is now relative and the other missing, so the loop covers both ways into the
  // fallback.
  env.unset("LOCALAPPDATA");
  for (const auto& folder : {roaming_data_dir(), local_data_dir()}) {
    ASSERT_TRUE(folder.has_value()) << folder.error().message;
    EXPECT_TRUE(folder->is_absolute()) << folder->string();
  }
  // Two equal absolute paths would pass the loop above; this catches both lookups ending at the
  // same known folder.
  EXPECT_NE(*roaming_data_dir(), *local_data_dir());
}

TEST(WindowsEnvironment, ValuesOutsideTheAnsiCodePageArriveWhole) {
  test::EnvGuard env;
  env.set("QLM_TEST_TEXT", "x");  // restored afterwards
  ASSERT_TRUE(SetEnvironmentVariableW(L"QLM_TEST_TEXT", L"D:\\Spiele\\Gr\u00e4vewind \u96ea"));
  // The result is UTF-8: U+00E4 becomes the bytes C3 A4 and U+96EA the bytes E9 9B AA. The value
  // is set through the wide call because a narrow one would pass it through the ANSI code page
  // first.
  EXPECT_EQ(env_var("QLM_TEST_TEXT"), "D:\\Spiele\\Gr\xc3\xa4vewind \xe9\x9b\xaa");
  ASSERT_TRUE(SetEnvironmentVariableW(L"QLM_TEST_TEXT", L""));
  EXPECT_FALSE(env_var("QLM_TEST_TEXT"));  // empty counts as unset
}

TEST(WindowsFreeSpace, MeasuresTheNearestExistingAncestor) {
  test::TempFolder tmp;
  const auto here = free_disk_space(tmp.path());
  ASSERT_TRUE(here.ok);
  EXPECT_GT(here.bytes, 0u);
  EXPECT_TRUE(free_disk_space(tmp.path() / "not" / "yet").ok);
  // A relative path whose first folder is missing runs out of named parents, and the current
  // folder does not stand in for them.
  EXPECT_FALSE(free_disk_space("qlm-no-such-folder-xyz\\a").ok);
}

TEST(WindowsSystemLanguages, NamesTheUsersLanguagesAsTheSystemDoes) {
  const auto names = system_ui_locale();
  ASSERT_FALSE(names.empty());
  EXPECT_LE(names.size(), 16u);
  for (const auto& name : names) {
    EXPECT_GE(name.size(), 2u) << name;
    EXPECT_EQ(name.find('_'), std::string::npos) << name;  // "en-US", the system's form
  }
}

TEST(WindowsProcesses, FindsItselfWithItsPathAndCommandLine) {
  const auto self = current_executable_path();
  ASSERT_TRUE(self.has_value());
  EXPECT_TRUE(fs::exists(*self));
  const std::string file = self->filename().string();
  std::string shouting = file;
  // The cast to unsigned char matters: toupper is undefined for a negative char, which a non-ASCII
  // byte in the name would be.
  for (char& c : shouting) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto listed = list_processes_named(shouting);  // names compare without case
  ASSERT_TRUE(listed.has_value());
  // Other running copies of this program share its name, so the entry is picked by process id.
  const auto me = std::ranges::find(*listed, static_cast<pid_t>(current_process_id()), &ListedProcess::pid);
  ASSERT_NE(me, listed->end());
  ASSERT_TRUE(me->image_path.has_value());
  // Compares the files themselves, not the spelling, as the two paths may differ in case or form.
  EXPECT_TRUE(fs::equivalent(platform::utf8_path(*me->image_path), *self));
  ASSERT_TRUE(me->command_line.has_value());
  // Holds only if the program was started with a --gtest option or has gtest in its path; started
  // bare under another name, it fails here.
  EXPECT_NE(me->command_line->find("gtest"), std::string::npos) << *me->command_line;
  EXPECT_EQ(read_process_command_line(static_cast<pid_t>(current_process_id())), me->command_line);
  // No match is a successful, empty list, not an error.
  EXPECT_TRUE(list_processes_named("qlm-no-such-program.exe")->empty());
}

TEST(WindowsVolumeKind, ATempFileLiesOnALocalVolume) {
  test::TempFolder tmp;
  const fs::path file = tmp.path() / "probe.bin";
  test::write_file(file, "x");
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const auto fd = reinterpret_cast<NativeFile>(h);
  // These checks are EXPECT so that a failure still reaches CloseHandle; the handle does not share
  // deletion, so while open it would keep the file from being deleted.
  EXPECT_EQ(volume_kind(fd), VolumeKind::local);
  EXPECT_EQ(is_remote_volume(fd), 0);
  CloseHandle(h);
  // As a handle, -1 is INVALID_HANDLE_VALUE. Both functions keep "cannot tell" apart from "local":
  // unknown here, and 2 instead of 0 below.
  EXPECT_EQ(volume_kind(-1), VolumeKind::unknown);
  EXPECT_EQ(is_remote_volume(-1), 2);
}

TEST(WindowsVolumeKind, RemoteIsTheDevicesOwnAnswerNotTheDrivePaths) {
  // A pipe has no drive path at all, but its device answers: it is not remote. (A share mounted
  // in a local folder cannot be made here; it is the case this answer exists for.)
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  EXPECT_EQ(is_remote_volume(reinterpret_cast<NativeFile>(read_end)), 0);
  CloseHandle(read_end);
  CloseHandle(write_end);
}

TEST(WindowsDisplays, QueriesKeepToTheirLimits) {
  // The argument is an upper bound, so a machine with fewer modes, or none, passes too.
  EXPECT_LE(enumerate_display_modes(3).size(), 3u);
  EXPECT_TRUE(enumerate_display_modes(0).empty());
  EXPECT_LE(enumerate_display_devices(2).size(), 2u);
  // A session without a display may report no mode; only a reported one must have a real size.
  if (auto mode = current_display_mode()) {
    EXPECT_GT(mode->width, 0u);
    EXPECT_GT(mode->height, 0u);
  }
  if (auto names = display_class_descriptions(4)) {
    EXPECT_LE(names->size(), 4u);
  }
}

TEST(WindowsOpener, AFileTheShellCannotFindIsAFailure) {
  test::TempFolder tmp;
  // The folder exists and only the file is missing, so the failure comes from the file itself.
  const auto opened = open_with_system_handler((tmp.path() / "missing.qlm-none").string());
  ASSERT_FALSE(opened.has_value());
  EXPECT_NE(opened.error().find("cannot open"), std::string::npos) << opened.error();
}

}  // namespace
}  // namespace qlm::platform
