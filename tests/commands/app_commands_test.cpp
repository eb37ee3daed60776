#include "commands/app_commands.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "app/game_hooks.hpp"
#include "commands/app_commands_app.hpp"
#include "support/file_identity.hpp"
#include "support/wine.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;
using fw::Json;

using testing::AppCommandsTest;

TEST_F(AppCommandsTest, WindowZoomAcceptsOnlyTheThreeSizes) {
  auto h = host();
  struct Case {
    std::string body;
    int status;
    Json answer;
  } cases[] = {
      {R"({"scale":0.9})", 400, "WINDOW_ZOOM_REFUSED"},
      {R"({"scale":1.1})", 400, "WINDOW_ZOOM_REFUSED"},
      {R"({"scale":0})", 400, "WINDOW_ZOOM_REFUSED"},
      {R"({"scale":0.92})", 200, nullptr},
      {R"({"scale":1})", 200, nullptr},
      {R"({"scale":0.8500000004})", 200, nullptr},
  };
  for (const auto& c : cases) {
    auto [status, answer] = h->call("window_set_zoom", c.body);
    EXPECT_EQ(status, c.status) << c.body;
    EXPECT_EQ(answer, c.answer) << c.body;
  }
  EXPECT_DOUBLE_EQ(window_model(*h)["zoom"].get<double>(), 0.8500000004);
  auto [status, answer] = h->call("window_set_zoom", R"({"scale":"1"})");
  EXPECT_EQ(status, 400);
  EXPECT_TRUE(answer.get<std::string>().starts_with("invalid args")) << answer;
  EXPECT_DOUBLE_EQ(window_model(*h)["zoom"].get<double>(), 0.8500000004);
}

TEST_F(AppCommandsTest, WindowControlsChangeTheWindowModel) {
  auto h = host();
  EXPECT_EQ(h->call("window_is_maximized").second, false);
  EXPECT_EQ(h->call("window_toggle_maximize").first, 200);
  EXPECT_EQ(h->call("window_is_maximized").second, true);
  EXPECT_TRUE(window_model(*h)["maximized"].get<bool>());
  EXPECT_EQ(h->call("window_toggle_maximize").first, 200);
  EXPECT_FALSE(window_model(*h)["maximized"].get<bool>());
  EXPECT_EQ(h->call("window_start_dragging"), (std::pair<int, Json>{200, nullptr}));
  EXPECT_EQ(h->call("window_minimize"), (std::pair<int, Json>{200, nullptr}));
  EXPECT_TRUE(window_model(*h)["minimized"].get<bool>());
}

TEST_F(AppCommandsTest, ReportsAreWhitelistedAndAtMostTwentyReachTheLog) {
  auto h = host();
  for (const char* bad : {R"({"screen":"Shell","kind":"Error"})", R"({"screen":"about","kind":"Error"})",
                          R"({"screen":"home","kind":"DOMException"})"}) {
    EXPECT_EQ(h->call("ui_report_error", bad), (std::pair<int, Json>{400, "CORE_LOGS_INVALID_REPORT"}))
        << bad;
  }
  EXPECT_EQ(launcher_log().find("ui error"), std::string::npos);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(h->call("ui_report_error", R"({"screen":"settings","kind":"TypeError"})"),
              (std::pair<int, Json>{200, nullptr}));
  }
  std::istringstream in(launcher_log());
  int lines = 0;
  for (std::string line; std::getline(in, line);)
    if (line.ends_with("ui error UI_SCREEN_RENDER_FAILED screen=settings kind=TypeError")) ++lines;
  EXPECT_EQ(lines, 20);
}

TEST_F(AppCommandsTest, LogPathsNameTheNewestSessionFolder) {
  auto h = host();
  auto [status, empty] = h->call("native_get_log_paths");
  ASSERT_EQ(status, 200);
  EXPECT_EQ(empty["sessionsRoot"], sessions().string());
  EXPECT_TRUE(empty["latestSessionDir"].is_null());
  EXPECT_TRUE(std::filesystem::is_directory(sessions()));
  session("old", "{}");
  session("new", "{}");
  test::set_modified_time(sessions() / "old", std::filesystem::file_time_type::clock::now() - 1h);
  EXPECT_EQ(h->call("native_get_log_paths").second["latestSessionDir"], (sessions() / "new").string());
}

TEST_F(AppCommandsTest, OpenLogFolderGoesThroughTheOpener) {
  fw::headless::HeadlessOptions options;
  options.opened = dir_.path() / "opened.txt";
  auto h = host(options);
  EXPECT_EQ(h->call("native_open_log_folder"), (std::pair<int, Json>{200, nullptr}));
  EXPECT_EQ(test::read_file(dir_.path() / "opened.txt"), sessions().string() + "\n");
}

std::string record(const std::string& id, const std::string& started, const std::string& account,
                   const std::string& extra = "") {
  return R"({"launchSessionId":")" + id + R"(","startedAt":")" + started + R"(","accountId":")" + account +
         R"(","channel":"beta")" + extra + "}";
}

TEST_F(AppCommandsTest, RecentSessionsFilterSortAndLimit) {
  auto h = host();
  session("s1",
          record("one", "2026-01-01T10:00:00Z", "acc", R"(,"exitCode":0,"exitedAt":"2026-01-01T11:00:00Z")"));
  session("s2", record("two", "2026-01-03T10:00:00Z", "acc", R"(,"authScope":"official","exitCode":null)"));
  session("s3", record("three", "2026-01-02T10:00:00Z", "acc"));
  session("other-account", record("x", "2026-01-09", "someone"));
  session("other-server", record("y", "2026-01-09", "acc", R"(,"authScope":"realm-7")"));
  session("no-account", R"({"launchSessionId":"z","startedAt":"2026-01-09"})");
  session("duplicate", record("d", "2026-01-09", "acc", R"(,"channel":"dev")"));
  session("wrong-type", record("w", "2026-01-09", "acc", R"(,"exitCode":"0")"));
  session("trailing", record("t", "2026-01-09", "acc") + " x");

  auto [status, list] = h->call("native_recent_sessions", R"({"accountId":"acc"})");
  ASSERT_EQ(status, 200) << list;
  ASSERT_EQ(list.size(), 3u) << list;
  EXPECT_EQ(list[0]["id"], "two");
  EXPECT_EQ(list[1]["id"], "three");
  EXPECT_EQ(list[2]["id"], "one");
  EXPECT_EQ(list[2], (Json{{"id", "one"},
                           {"startedAt", "2026-01-01T10:00:00Z"},
                           {"exitedAt", "2026-01-01T11:00:00Z"},
                           {"exitCode", 0},
                           {"channel", "beta"}}));
  EXPECT_TRUE(list[0]["exitCode"].is_null());
  EXPECT_TRUE(list[0]["exitedAt"].is_null());
  EXPECT_EQ(h->call("native_recent_sessions", R"({"accountId":"acc","limit":0})").second.size(), 1u);
  EXPECT_EQ(h->call("native_recent_sessions", R"({"accountId":"ACC"})").second.size(), 0u);
}

// A link to a folder with a valid record is never followed.
TEST_F(AppCommandsTest, RecentSessionsNeverFollowALink) {
  auto h = host();
  session("s1", record("one", "2026-01-01T10:00:00Z", "acc"));
  std::filesystem::create_directories(dir_.path() / "elsewhere");
  test::write_file(dir_.path() / "elsewhere" / "metadata.json", record("linked", "2026-01-09", "acc"));
  QLM_PLANT_LINK(dir_.path() / "elsewhere", sessions() / "link", true);
  auto [status, list] = h->call("native_recent_sessions", R"({"accountId":"acc"})");
  ASSERT_EQ(status, 200) << list;
  ASSERT_EQ(list.size(), 1u) << list;
  EXPECT_EQ(list[0]["id"], "one");
}

TEST_F(AppCommandsTest, RecentSessionsLimitsAndStableOrder) {
  auto h = host();
  for (int i = 0; i < 25; ++i)
    session("s" + std::to_string(i), record("id" + std::to_string(i), "same", "acc"));
  EXPECT_EQ(h->call("native_recent_sessions", R"({"accountId":"acc"})").second.size(), 5u);
  EXPECT_EQ(h->call("native_recent_sessions", R"({"accountId":"acc","limit":100})").second.size(), 20u);
  // Equal start times keep the folder-listing order.
  std::vector<std::string> listing;
  for (const auto& e : std::filesystem::directory_iterator(sessions()))
    listing.push_back(e.path().filename().string());
  auto all = h->call("native_recent_sessions", R"({"accountId":"acc","limit":20})").second;
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ("s" + all[i]["id"].get<std::string>().substr(2), listing[i]);
}

TEST_F(AppCommandsTest, NoticesRelaunchAndLocale) {
  auto h = host();
  EXPECT_EQ(h->call("native_launcher_notices").second,
            (Json{{"announcements", Json::array()}, {"tags", Json::array()}}));
  EXPECT_EQ(h->call("launcher_relaunch"), (std::pair<int, Json>{400, "CORE_APP_RELAUNCH_NOT_ALLOWED"}));
  EXPECT_EQ(h->call("set_ui_locale", R"({"locale":"pt-br"})"), (std::pair<int, Json>{200, nullptr}));
  EXPECT_EQ(test::read_file(dir_.path() / "roaming" / "com.quillmor.launcher" / "ui-locale.txt"), "pt-BR");
  EXPECT_EQ(h->call("set_ui_locale", "{}").first, 400);
  EXPECT_TRUE(h->call("native_system_languages").second.is_array());
}

TEST_F(AppCommandsTest, ExitWithNoGameRunningEndsTheApplication) {
  auto h = host();
  EXPECT_EQ(h->call("launcher_exit"), (std::pair<int, Json>{200, true}));
}

}  // namespace
}  // namespace qlm
