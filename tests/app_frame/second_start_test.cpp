// The real launcher started twice: the second start hands its command line over and ends with
// 0; the first raises `first-run` for exactly the one first-run argument and keeps running.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "app_frame/install_spellings.hpp"
#include "app_frame/launcher_process.hpp"
#include "support/build_path.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qlm {
namespace {

using namespace std::chrono_literals;
using test::EventTap;
using test::LauncherProcess;
using test::SecondStartTest;

// Takes the running launcher's hand-over channel away while it keeps running, so a second start
// finds nobody to hand over to: on Linux its socket file is removed; on Windows, where a pipe has
// no file to remove, the launcher's own end of its pipe (the one message-mode pipe it serves) is
// closed from outside.
bool drop_hand_over_channel(const LauncherProcess& launcher, const std::filesystem::path& run_folder) {
#ifdef _WIN32
  HANDLE process = OpenProcess(PROCESS_DUP_HANDLE, FALSE, static_cast<DWORD>(launcher.pid()));
  if (process == nullptr) return false;
  int dropped = 0;
  for (std::uintptr_t value = 4; value < 0x40000; value += 4) {
    HANDLE theirs = reinterpret_cast<HANDLE>(value), mine = nullptr;
    if (!DuplicateHandle(process, theirs, GetCurrentProcess(), &mine, 0, FALSE, DUPLICATE_SAME_ACCESS))
      continue;
    DWORD flags = 0, instances = 0;
    const bool channel = GetFileType(mine) == FILE_TYPE_PIPE &&
                         GetNamedPipeInfo(mine, &flags, nullptr, nullptr, &instances) &&
                         (flags & PIPE_SERVER_END) != 0 && (flags & PIPE_TYPE_MESSAGE) != 0 && instances == 1;
    CloseHandle(mine);
    // Moved out of the launcher into this process, and closed here.
    if (channel && DuplicateHandle(process, theirs, GetCurrentProcess(), &mine, 0, FALSE,
                                   DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS)) {
      CloseHandle(mine);
      ++dropped;
    }
  }
  CloseHandle(process);
  (void)run_folder;
  return dropped == 1;
#else
  (void)launcher;
  int dropped = 0;
  for (const auto& e : std::filesystem::directory_iterator(run_folder))
    if (e.path().extension() == ".sock" && std::filesystem::remove(e.path())) ++dropped;
  return dropped == 1;
#endif
}

std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

constexpr const char* kLockEnds = "another launcher of this install is already running; this start ends";

TEST_F(SecondStartTest, HandsOverAndKeepsOneInstance) {
  LauncherProcess first(dir_.path(), {});
  auto r = ready();
  ASSERT_TRUE(r) << "the first launcher did not start";
  EventTap tap(*r);
  ASSERT_TRUE(tap.wait_connected());

  // A plain second start and one with a further argument only bring the window back.
  LauncherProcess plain(dir_.path(), {"--first-run=gravewind", "--more"});
  EXPECT_EQ(plain.wait_exit(20s), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(tap.text().find("event: first-run"), std::string::npos);

  LauncherProcess second(dir_.path(), {"--first-run=gravewind"});
  EXPECT_EQ(second.wait_exit(20s), 0);
  EXPECT_EQ(tap.wait_count("event: first-run\ndata: \"gravewind\"", 1), 1u) << tap.text();
  EXPECT_FALSE(first.wait_exit(0ms));
}

TEST_F(SecondStartTest, AStartThatMissesTheHandOverMeetsTheInstallLockAndEndsWithZero) {
  LauncherProcess first(dir_.path(), {});
  ASSERT_TRUE(ready());
  // Without the channel the second start cannot hand over; the install lock still stops it.
  ASSERT_TRUE(drop_hand_over_channel(first, dir_.path() / "run"));
  LauncherProcess second(dir_.path(), {});
  EXPECT_EQ(second.wait_exit(20s), 0);
  EXPECT_FALSE(first.wait_exit(0ms));
  EXPECT_EQ(count_of(launcher_log(), kLockEnds), 1u) << launcher_log();
}

// One install reached through other spellings of its path (a link to its folder; on Windows its
// short name, another drive letter, a junction) is still the one install: each such start hands
// over to the running launcher, and without the hand-over meets its install lock.
TEST_F(SecondStartTest, TheSameInstallStartedThroughAnotherSpellingOfItsPathRunsOnce) {
  const auto install =
      dir_.path() / "QUILLMOR launcher install" / test::build_path(QLM_LAUNCHER_PATH).filename();
  std::filesystem::create_directories(install.parent_path());
  std::filesystem::copy_file(test::build_path(QLM_LAUNCHER_PATH), install);
  std::filesystem::permissions(install, std::filesystem::perms::owner_all);
  test::InstallSpellings spellings(install, dir_.path());
  const auto made = spellings.made();
  for (const auto& s : spellings.all())
    if (s.path.empty()) std::cout << "[ spelling ] not made here: " << s.what << ": " << s.why_not << "\n";
  if (made.empty()) GTEST_SKIP() << "this system makes no other spelling of a path here";

  LauncherProcess first(dir_.path(), {}, std::nullopt, install);
  auto r = ready();
  ASSERT_TRUE(r) << "the first launcher did not start";
  EventTap tap(*r);
  ASSERT_TRUE(tap.wait_connected());
  std::size_t handed = 0;
  for (const auto& s : made) {
    SCOPED_TRACE(s.what + ": " + s.path.string());
    LauncherProcess second(dir_.path(), {"--first-run=gravewind"}, std::nullopt, s.path);
    EXPECT_EQ(second.wait_exit(20s), 0) << "it ran beside the first";
    EXPECT_EQ(tap.wait_count("event: first-run\ndata: \"gravewind\"", ++handed), handed) << tap.text();
  }
  ASSERT_TRUE(drop_hand_over_channel(first, dir_.path() / "run"));
  std::size_t locked = 0;
  for (const auto& s : made) {
    SCOPED_TRACE(s.what + ": " + s.path.string());
    LauncherProcess second(dir_.path(), {}, std::nullopt, s.path);
    EXPECT_EQ(second.wait_exit(20s), 0) << "it ran beside the first";
    EXPECT_EQ(count_of(launcher_log(), kLockEnds), ++locked) << launcher_log();
  }
  EXPECT_FALSE(first.wait_exit(0ms));
}

TEST_F(SecondStartTest, AClosingRequestFromOutsideRunsTheExitSequenceOnce) {
  LauncherProcess launcher(dir_.path(), {});
  ASSERT_TRUE(ready());
  ASSERT_TRUE(launcher.request_close());
  EXPECT_EQ(launcher.wait_exit(20s), 0);
  const auto log = exit_log();
  const char* stages[] = {
      "shutdown stage=exit launcher version=", "shutdown stage=guard_loop_stop begin",
      "shutdown stage=terminate_job begin",    "shutdown stage=guard_clear begin",
      "shutdown stage=complete elapsedMs=",    "shutdown stage=duplicate cleanup already ran"};
  std::size_t at = 0;
  for (const char* stage : stages) {
    const auto found = log.find(stage, at);
    ASSERT_NE(found, std::string::npos) << stage << "\n" << log;
    at = found;
  }
}

// Commands of the main window that answer without any service: sync ones on the main thread,
// async ones through the task pools.
constexpr const char* kLocalCommands[] = {"native_system_languages", "list_servers",
                                          "downloads_view",          "is_game_running",
                                          "window_is_maximized",     "plugin:app|version"};

TEST_F(SecondStartTest, AClosingRequestWithAPageConnectedAndCallsInFlightEndsTheProcess) {
  for (int round = 0; round < 12; ++round) {
    LauncherProcess launcher(dir_.path(), {});
    auto r = ready();
    ASSERT_TRUE(r) << "round " << round;
    EventTap tap(*r);
    const int port = tap.port();
    const std::string token = tap.token();
    ASSERT_TRUE(tap.wait_connected()) << "round " << round;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 12; ++t) {
      callers.emplace_back([&, t] {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(1, 0);
        c.set_read_timeout(2, 0);
        for (int i = t; !stop; ++i) {
          if (c.Post(std::string("/__qlm/ipc/") + kLocalCommands[i % std::size(kLocalCommands)],
                     {{"X-QLM-Token", token}}, "{}", "application/json"))
            ++answered;
          else
            std::this_thread::sleep_for(5ms);
        }
      });
    }
    for (int i = 0; i < 500 && answered < 50; ++i) std::this_thread::sleep_for(10ms);
    std::filesystem::remove(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher-exit.log");
    EXPECT_TRUE(launcher.request_close()) << "round " << round;
    const auto ended = launcher.wait_exit(15s);
    stop = true;
    for (auto& t : callers) t.join();
    ASSERT_TRUE(ended) << "round " << round << ": the launcher did not end after its close request";
    EXPECT_EQ(*ended, 0) << "round " << round;
    EXPECT_GE(answered.load(), 50);
    // It ended by itself, not by the bound that ends a teardown still waiting.
    const auto log = exit_log();
    EXPECT_EQ(log.find("stage=teardown"), std::string::npos) << "round " << round << "\n" << log;
    std::filesystem::remove(dir_.path() / "ready.json");
  }
}

TEST_F(SecondStartTest, AStartWhoseHandOverGoesUnansweredSaysSoAndFails) {
  LauncherProcess first(dir_.path(), {});
  ASSERT_TRUE(ready());
  ASSERT_TRUE(first.suspend());  // holds its channel, answers nothing
  const auto errors = dir_.path() / "second.err";
  std::optional<int> code;
  {
    LauncherProcess second(dir_.path(), {"--first-run=gravewind"}, errors);
    code = second.wait_exit(20s);
  }
  first.resume();
  ASSERT_TRUE(code) << "the second start waited for ever";
  EXPECT_NE(*code, 0);
  EXPECT_NE(test::read_file(errors).find("another launcher of this install is running but did not answer"),
            std::string::npos)
      << test::read_file(errors);
  EXPECT_FALSE(first.wait_exit(0ms));
}

}  // namespace
}  // namespace qlm
