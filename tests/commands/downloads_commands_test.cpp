// The downloads commands through the headless host: the whole view after every action, the
// queue's codes, the argument checks of the command layer, and the main-window rule.
#include "commands/downloads_commands.hpp"

#include <gtest/gtest.h>

#include <future>

#include "downloads/download_manager.hpp"
#include "downloads/fake_item.hpp"
#include "framework/dispatcher.hpp"
#include "framework/hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using downloads::DownloadManager;
using downloads::DownloadState;
using downloads::OperationKind;
using fw::Json;

class DownloadsCommands : public ::testing::Test {
 protected:
  // Declaration order matters here: the history path comes from `dir`, and the host's setup
  // callback reads `manager`, so both are declared before `host` and outlive it.
  test::TempFolder dir;
  std::shared_ptr<DownloadManager> manager =
      std::make_shared<DownloadManager>(downloads::DownloadHistory::load(dir.path() / "downloads"));
  std::shared_ptr<test::FakeItem> update =
      std::make_shared<test::FakeItem>("gravewind", OperationKind::update);
  std::shared_ptr<test::FakeItem> install =
      std::make_shared<test::FakeItem>("gravewind", OperationKind::install);
  // The callback hands the app the same manager object the test holds. A test can therefore
  // register items or push history directly and see the result in the next command's answer.
  test::HostedApp host{
      commands::downloads_commands(), {}, [this](fw::App& app) -> std::expected<void, std::string> {
        app.states().manage<DownloadManager>(manager, "DownloadManager");
        return {};
      }};

  void SetUp() override {
    update->show(DownloadState::installing);
    install->show(DownloadState::queued);
  }
  // `update` is marked running before it is registered, which makes it the active item, while
  // `install` stays in the queue. The ids used below are the game's id and the kind joined by a
  // dot, as in "gravewind.update".
  void register_items() {
    update->running = true;
    manager->register_download_item(update);
    manager->register_download_item(install);
  }
};

TEST_F(DownloadsCommands, TheViewWithNothingRegistered) {
  auto [status, view] = host.call("downloads_view");
  ASSERT_EQ(status, 200);
  EXPECT_EQ(
      view.dump(),
      R"({"active":null,"queue":[],"completed":[],"graph":{"samples":[],"net":0,"disk":0,"peakNet":0},"autoUpdate":true})");
}

TEST_F(DownloadsCommands, ActionsAnswerTheFreshViewOrTheQueuesCode) {
  register_items();
  manager->register_download_item(std::make_shared<test::FakeItem>("other", OperationKind::repair));
  auto [status, view] = host.call("downloads_view");
  ASSERT_EQ(status, 200);
  EXPECT_EQ(view["active"]["id"], "gravewind.update");
  EXPECT_EQ(view["active"]["state"], "installing");
  ASSERT_EQ(view["queue"].size(), 2u);

  // Four refusals, each with its own code: the active item is installing and can't pause, a queued
  // item isn't active, nothing can start while the update runs, and ids are case-sensitive, so the
  // capital G matches no item.
  EXPECT_EQ(host.call("downloads_pause", R"({"itemId":"gravewind.update"})"),
            std::make_pair(400, Json("CORE_DOWNLOAD_NOT_PAUSABLE")));
  EXPECT_EQ(host.call("downloads_pause", R"({"itemId":"gravewind.install"})"),
            std::make_pair(400, Json("CORE_DOWNLOAD_NOT_ACTIVE")));
  EXPECT_EQ(host.call("downloads_start_now", R"({"itemId":"gravewind.install"})"),
            std::make_pair(400, Json("CORE_DOWNLOAD_BUSY")));
  EXPECT_EQ(host.call("downloads_resume", R"({"itemId":"Gravewind.install"})"),
            std::make_pair(400, Json("CORE_DOWNLOAD_UNKNOWN_ITEM")));

  // 4294967295 is the largest 32-bit unsigned value. It is accepted as an index and clamped to the
  // end, so the item lands at position 1 of the two-entry queue.
  auto moved = host.call("downloads_move", R"({"itemId":"gravewind.install","index":4294967295})");
  ASSERT_EQ(moved.first, 200);
  EXPECT_EQ(moved.second["queue"][1]["id"], "gravewind.install");
  // A negative, a fraction, one past the 32-bit range and a missing index all fail while the
  // arguments are read. The answer is then an "invalid args" text and not one of the queue's
  // codes.
  for (const char* bad :
       {R"({"itemId":"gravewind.install","index":-1})", R"({"itemId":"gravewind.install","index":1.5})",
        R"({"itemId":"gravewind.install","index":4294967296})", R"({"itemId":"gravewind.install"})"}) {
    auto refused = host.call("downloads_move", bad);
    EXPECT_EQ(refused.first, 400) << bad;
    EXPECT_TRUE(refused.second.get<std::string>().starts_with("invalid args")) << refused.second;
  }

  auto resumed = host.call("downloads_resume", R"({"itemId":"gravewind.install"})");
  ASSERT_EQ(resumed.first, 200);
  EXPECT_EQ(install->resumes, 1);
  // The fake's scripted error has to come back unchanged as the command's 400 answer, which shows
  // that the command layer adds nothing of its own to an item's refusal.
  install->cancel_answer = std::unexpected(app::CodedError("CORE_DOWNLOAD_NOT_PAUSABLE"));
  EXPECT_EQ(host.call("downloads_cancel", R"({"itemId":"gravewind.install"})"),
            std::make_pair(400, Json("CORE_DOWNLOAD_NOT_PAUSABLE")));
  install->cancel_answer = {};
  auto removed = host.call("downloads_remove", R"({"itemId":"gravewind.install"})");
  ASSERT_EQ(removed.first, 200);
  // Removing an item also goes through its cancel: one call came from the refused downloads_cancel
  // above and one from downloads_remove. The fake counts a refused cancel too.
  EXPECT_EQ(install->cancels, 2);
}

TEST_F(DownloadsCommands, ClearingTheHistoryKeepsItsNumbering) {
  manager->history().push("gravewind", OperationKind::install, 10, 1'700'000'000, "1.14.7");
  manager->history().push("gravewind", OperationKind::update, 20, 1'700'000'100, std::nullopt);
  auto [status, view] = host.call("downloads_view");
  ASSERT_EQ(view["completed"].size(), 2u);
  // The newest entry comes first, so the second push, id 2, is at index 0. Its last argument was
  // nullopt, and the entry then has no key for it, not even a null.
  EXPECT_EQ(view["completed"][0].dump(),
            R"({"id":2,"gameId":"gravewind","kind":"update","bytes":20,"completedAt":1700000100})");
  auto cleared = host.call("downloads_clear_completed");
  ASSERT_EQ(cleared.first, 200);
  EXPECT_TRUE(cleared.second["completed"].empty());
  // Two entries were numbered before the clear, so this one must get 3. Starting again at 1 would
  // give a new entry the id of a cleared one.
  manager->history().push("gravewind", OperationKind::repair, 1, 1, std::nullopt);
  EXPECT_EQ(host.call("downloads_view").second["completed"][0]["id"], 3);
}

TEST_F(DownloadsCommands, OnlyTheMainWindowSeesItems) {
  register_items();
  // Below the permission check, as a call that the tables let through from another window.
  fw::Dispatcher dispatcher(commands::downloads_commands());
  for (const char* command :
       {"downloads_view", "downloads_pause", "downloads_resume", "downloads_cancel", "downloads_remove",
        "downloads_move", "downloads_start_now", "downloads_clear_completed"}) {
    // A promise can be set only once, so each command gets a fresh one.
    std::promise<std::pair<bool, Json>> answer;
    fw::Invocation inv;
    inv.command = command;
    inv.window_label = "confirm";
    // Both arguments are given to each command, so that a missing argument can't be the reason for
    // a refusal.
    inv.args = {{"itemId", "gravewind.install"}, {"index", 0u}};
    inv.app = &host.app();
    inv.reply = std::make_shared<fw::Reply>([&](bool ok, Json v) { answer.set_value({ok, std::move(v)}); });
    // The dispatch runs on the app's main thread while this thread waits on the future below,
    // which keeps `inv` and `answer`, both captured by reference, alive until the reply has come.
    host.app().post_main([&] { dispatcher.dispatch(std::move(inv)); });
    EXPECT_EQ(answer.get_future().get(), std::make_pair(false, Json("CORE_DOWNLOAD_UNKNOWN_ITEM")))
        << command;
  }
  // The refusal comes before the item is reached: neither resume nor cancel was called on it.
  EXPECT_EQ(install->resumes + install->cancels, 0);
  // ... and the main window is refused nothing of that by the permission tables.
  EXPECT_EQ(host.call("downloads_view").first, 200);
}

}  // namespace
}  // namespace qlm
