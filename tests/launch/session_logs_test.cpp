/*
 * Runs the session log folders through their life: naming and creating them, appending lines,
 * writing metadata.json, copying the port logs in, and pruning old folders. The folder functions
 * that take no root find it through LOCALAPPDATA, which the fixture points into a temporary
 * folder. Records written here are also read back through app::recent_sessions, so writer and
 * reader are held to the same format. Where Wine cannot make a link, the tests that call make_link
 * directly still run their other checks and then report themselves as skipped.
 */
#include "launch/logs/session_logs.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/log_writer.hpp"
#include "app/session_history.hpp"
#include "launch/process/session_log_mirror.hpp"
#include "launch/process/running_game.hpp"
#include "support/file_times.hpp"
#include "support/wine.hpp"
#include "support/temp_folder.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

// Gives each test its own sessions root. root_ must spell the same path the launch code derives
// from LOCALAPPDATA, since tests create folders through that code and then read them through
// root_.
class SessionLogs : public ::testing::Test {
 protected:
  SessionLogs() {
    env_.set("LOCALAPPDATA", dir_.path().string());
    root_ = dir_.path() / "QUILLMOR" / "Logs" / "Sessions";
  }
  fs::path make_folder(const std::string& name, int age_minutes) {
    fs::create_directories(root_ / name);
    // The time is set after the folder is created. Adding something inside the folder later would
    // renew its write time and spoil the age.
    test::set_write_time(root_ / name, fs::file_time_type::clock::now() - std::chrono::minutes(age_minutes));
    return root_ / name;
  }
  test::TempFolder dir_;
  test::EnvGuard env_;
  fs::path root_;
};

TEST_F(SessionLogs, IdsAreUuidShapedAndNeverRepeat) {
  std::set<std::string> seen;
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  for (int i = 0; i < 200; ++i) {
    const auto id = new_session_log_folder();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    seen.insert(id);
  }
  // A repeated id would collapse in the set and make it smaller than the number of rounds.
  EXPECT_EQ(seen.size(), 200u);
}

TEST_F(SessionLogs, PruningKeepsTheNewestFoldersAndTouchesNothingElse) {
  // Folder s<i> is i minutes old, so the order by age is the order by number.
  for (int i = 0; i < 25; ++i) make_folder("s" + std::to_string(i), i);  // s0 newest
  test::write_file(root_ / "stray-file", "x");
  // The link points at the folder that holds the whole test tree, so a prune that followed it
  // would be plain to see.
  const bool linked = test::make_link(dir_.path(), root_ / "link", true);
  ASSERT_TRUE(linked || test::under_wine()) << "cannot make the link";
  // 25 folders less the 20 newest leaves s20 to s24 to remove. The stray file and the link count
  // neither as kept nor as removed.
  EXPECT_EQ(prune_session_folders(root_), 5u);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(fs::exists(root_ / ("s" + std::to_string(i))));
  for (int i = 20; i < 25; ++i) EXPECT_FALSE(fs::exists(root_ / ("s" + std::to_string(i))));
  EXPECT_TRUE(fs::exists(root_ / "stray-file"));
  if (linked) {
    EXPECT_TRUE(fs::is_symlink(root_ / "link"));
  }
  // A second run finds exactly 20 folders and removes nothing; a root that does not exist also
  // gives 0 rather than an error.
  EXPECT_EQ(prune_session_folders(root_), 0u);
  EXPECT_EQ(prune_session_folders(dir_.path() / "missing"), 0u);
  // The skip comes last so that the checks that need no link have run by then.
  if (!linked) GTEST_SKIP() << test::kWineMakesNoLink;
}

TEST_F(SessionLogs, TheNewestFolderIsARealFolder) {
  make_folder("older", 10);
  make_folder("newer", 5);
  // The link is made just now, so it would win by write time against the folder set five minutes
  // back if links were considered.
  QLM_PLANT_LINK(dir_.path(), root_ / "link-newest", true);
  auto view = log_folders_view();
  ASSERT_TRUE(view);
  EXPECT_EQ(*view, root_ / "newer");
}

TEST_F(SessionLogs, LinesAreTimestampedSingleLineAndFreeOfSecrets) {
  auto folder = create_session_log_folder(new_session_log_folder());
  ASSERT_TRUE(folder);
  // The line break has to become a space, since a raw one would let a message pass for a second
  // log entry. The token has to be replaced before it reaches the file.
  ASSERT_TRUE(append_session_log(*folder, "policy asked\nwith Authorization: Bearer eyJhbGciOi.abc.def"));
  ASSERT_TRUE(append_session_log(*folder, "second"));
  const auto text = test::read_file(*folder / "launcher.log");
  const std::regex line(
      R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] policy asked with Authorization: Bearer \S+\n)"
      R"(\[[^\]]+\] second\n)");
  // regex_match covers the whole text, so the file must hold these two lines and nothing more. \S+
  // asks for something in the token's place, and the next check makes sure it is not the token.
  EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_EQ(text.find("eyJhbGciOi"), std::string::npos);
  // Appending does not create a missing folder; it fails, so the folder has to be created first.
  EXPECT_FALSE(append_session_log(dir_.path() / "no-such-folder", "x"));
}

TEST_F(SessionLogs, RecordsAreWrittenInTheirKeyOrderAndReadBack) {
  const auto id = new_session_log_folder();
  auto folder = create_session_log_folder(id);
  ASSERT_TRUE(folder);
  // This short form is replaced entirely by the full record below, which goes to the same
  // metadata.json.
  ASSERT_TRUE(write_session_metadata(*folder, id, "official", std::nullopt));
  EXPECT_EQ(test::read_file(*folder / "metadata.json"),
            "{\n  \"authScope\": \"official\",\n  \"launchSessionId\": \"" + id + "\"\n}");
  // The values are given by position, in the order in which the keys appear in the file. The last
  // two, exit code and exit time, are empty while the game runs and are written as null, not left
  // out.
  LaunchSessionRecord record{id,
                             "2024-05-01T10:00:00.000Z",
                             "acc-1",
                             "Ana Lima",
                             "/g/Gravewind-Win64-Shipping.exe",
                             "beta",
                             "official",
                             "/g",
                             std::nullopt,
                             std::nullopt};
  ASSERT_TRUE(write_session_record(*folder, record));
  EXPECT_EQ(test::read_file(*folder / "metadata.json"),
            "{\n  \"launchSessionId\": \"" + id +
                "\",\n  \"startedAt\": \"2024-05-01T10:00:00.000Z\",\n  \"accountId\": \"acc-1\",\n"
                "  \"displayName\": \"Ana Lima\",\n  \"gameExePath\": \"/g/Gravewind-Win64-Shipping.exe\",\n"
                "  \"channel\": \"beta\",\n  \"authScope\": \"official\",\n  \"installDir\": \"/g\",\n"
                "  \"exitCode\": null,\n  \"exitedAt\": null\n}");
  // An exit code above 2^31 stays an unsigned number on both sides of the file.
  record.exit_code = 3221225477u;
  record.exited_at = "2024-05-01T11:30:00.000Z";
  ASSERT_TRUE(write_session_record(*folder, record));
  // The comma in the searched text pins the end of the number, and the missing quotes show it is a
  // number, not a string.
  EXPECT_NE(test::read_file(*folder / "metadata.json").find("\"exitCode\": 3221225477,"), std::string::npos);
  auto sessions = app::recent_sessions(root_, "acc-1", "official", 20);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].exit_code, 3221225477u);
  EXPECT_EQ(sessions[0].channel, "beta");
}

// An exit code is a 32-bit integer, written signed or unsigned: both forms of a crash's code read
// as the same unsigned value; anything outside 32 bits makes the record unreadable.
TEST_F(SessionLogs, ExitCodesReadInEitherSignedness) {
  // A negative code is read modulo 2^32: -1073741819 + 4294967296 = 3221225477. The limits are
  // tried on both sides: -2147483648 is still read and -2147483649 is not, 4294967295 is reached
  // through -1 and 4294967296 is refused.
  struct Case {
    const char* written;
    std::optional<std::uint32_t> read;  // none: the record is left out
  } cases[] = {
      {"-1073741819", 3221225477u},
      {"3221225477", 3221225477u},
      {"-1", 4294967295u},
      {"-2147483648", 2147483648u},
      {"0", 0u},
      {"-2147483649", std::nullopt},
      {"4294967296", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    // The root is emptied each round, so the session of an earlier case cannot stand in for one
    // that was left out.
    fs::remove_all(root_);
    fs::create_directories(root_ / "s1");
    // The record has no authScope, yet it is found below when sessions of the official scope are
    // asked for.
    test::write_file(
        root_ / "s1" / "metadata.json",
        std::string(
            R"({"launchSessionId":"s1","startedAt":"2024-05-01T10:00:00.000Z","accountId":"acc-1",)") +
            R"("exitCode":)" + c.written + R"(,"exitedAt":"2024-05-01T11:00:00.000Z"})");
    auto sessions = app::recent_sessions(root_, "acc-1", "official", 20);
    if (!c.read) {
      EXPECT_TRUE(sessions.empty()) << c.written;
      continue;
    }
    ASSERT_EQ(sessions.size(), 1u) << c.written;
    EXPECT_EQ(sessions[0].exit_code, c.read) << c.written;
  }
}

TEST_F(SessionLogs, PortLogsOfThisSessionAreCopiedWithoutFollowingLinks) {
  const auto game = dir_.path() / "game";
  const auto session = dir_.path() / "session";
  fs::create_directories(game);
  fs::create_directories(session);
  // This is the file clock's version of the cutoff; the scan itself is given the same moment on
  // the system clock.
  const auto since = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  test::write_file(game / "ashveil_dll_port_1.log", "port one");
  test::write_file(game / "ashveil_dll_port.log", "short name, still 20 bytes long");
  test::write_file(game / "ashveil_dll_port_old.log", "old");
  // Five minutes before the cutoff, so this log belongs to an earlier session and must stay
  // behind.
  fs::last_write_time(game / "ashveil_dll_port_old.log", since - std::chrono::minutes(5));
  test::write_file(dir_.path() / "secret.txt", "not a port log");
  const bool linked = test::make_link(dir_.path() / "secret.txt", game / "ashveil_dll_port_link.log", false);
  ASSERT_TRUE(linked || test::under_wine()) << "cannot make the link";
  // A folder whose name matches the pattern must not be taken for a log.
  fs::create_directory(game / "ashveil_dll_port_dir.log");
  { std::ofstream big(game / "ashveil_dll_port_big.log"); }
  // One byte above the cap is enough for the file to be left out entirely, not copied in part.
  fs::resize_file(game / "ashveil_dll_port_big.log", kPortLogCap + 1);  // sparse
  test::write_file(game / "other.log", "x");
  // A copy from an earlier scan is in the way; the new text has to replace it, as the read below
  // shows.
  test::write_file(session / "runtime-ashveil_dll_port_1.log", "older copy");

  scan_dll_port(game, session, std::chrono::system_clock::now() - std::chrono::minutes(1));
  std::set<std::string> copied;
  for (const auto& e : fs::directory_iterator(session)) copied.insert(e.path().filename().string());
  // Comparing the whole set catches any extra copy: the old, linked, oversized and unrelated files
  // and the folder must all be absent.
  EXPECT_EQ(copied,
            (std::set<std::string>{"runtime-ashveil_dll_port_1.log", "runtime-ashveil_dll_port.log"}));
  EXPECT_EQ(test::read_file(session / "runtime-ashveil_dll_port_1.log"), "port one");
  // A game folder that is itself a link is not looked into.
  if (!linked) GTEST_SKIP() << test::kWineMakesNoLink;
  QLM_PLANT_LINK(game, dir_.path() / "game-link", true);
  // The earlier copy is removed first, so its presence afterwards could only come from a scan
  // through the link.
  fs::remove(session / "runtime-ashveil_dll_port.log");
  scan_dll_port(dir_.path() / "game-link", session,
                std::chrono::system_clock::now() - std::chrono::minutes(1));
  EXPECT_FALSE(fs::exists(session / "runtime-ashveil_dll_port.log"));
}

// While a game session is open, launch-code errors and exit-log lines also reach its log.
TEST_F(SessionLogs, TheLogWritersMirrorIntoTheOpenSession) {
  // Installing the mirror alone writes nothing to a session: lines reach launcher.log only between
  // setting a session path and clearing it.
  install_session_log_mirror();
  auto folder = create_session_log_folder(new_session_log_folder());
  ASSERT_TRUE(folder);
  app::log_core_error("CORE_LAUNCH_START_FAILED", "5");
  EXPECT_FALSE(fs::exists(*folder / "launcher.log"));  // no session open yet
  set_session_log_path(*folder);
  app::log_core_error("CORE_LAUNCH_START_FAILED", "5");
  // Only launch codes are mirrored as errors, so this one must be missing from the session log.
  app::log_core_error("CORE_GAME_UPDATING", "not a launch code");
  app::log_exit_event("launcher exit refused");
  // The open session is state outside this fixture, so it is closed before the test ends and its
  // folder goes away.
  set_session_log_path(std::nullopt);
  const auto text = test::read_file(*folder / "launcher.log");
  EXPECT_NE(text.find("core error CORE_LAUNCH_START_FAILED: \"5\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("CORE_GAME_UPDATING"), std::string::npos);
  EXPECT_NE(text.find("] launcher exit refused\n"), std::string::npos);
}

}  // namespace
}  // namespace qlm::launch
