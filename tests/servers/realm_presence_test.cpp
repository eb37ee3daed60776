/*
 * Runs the presence thread against a fake backend and checks the requests it sends and the lines
 * it writes to the session log. A start launches a thread that posts heartbeats while the game's
 * process id is not zero, and posts a single leave once it is stopped or the game has ended.
 * Stopping does not wait for the thread, so the tests poll the backend's counts and wait on the
 * log before they compare anything.
 */
#include "servers/realm_presence.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/game_hooks.hpp"
#include "game_running_slot.hpp"
#include "fakes/game_backend.hpp"
#include "platform/http/http_client.hpp"
#include "platform/settings/service_settings.hpp"

namespace qlm::servers {
namespace {

using namespace std::chrono_literals;
using fakes::FakeReply;

// The session log as the thread writes it, with a wait for a line count.
struct SessionLog {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> lines;  // (folder, text)
  void add(const std::filesystem::path& folder, std::string_view text) {
    std::lock_guard g(lock);
    lines.emplace_back(folder.string(), std::string(text));
    changed.notify_all();
  }
  // Waits for at least n lines and returns false when the limit passes first. More lines may have
  // come by then, so callers compare the exact texts afterwards.
  bool wait_for(std::size_t n, std::chrono::milliseconds limit = 10s) {
    std::unique_lock g(lock);
    return changed.wait_for(g, limit, [&] { return lines.size() >= n; });
  }
  // Returns a copy made under the lock, as the presence thread may add a line at any moment.
  std::vector<std::string> texts() {
    std::lock_guard g(lock);
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.second);
    return out;
  }
};

class RealmPresence : public ::testing::Test {
 protected:
  // The running presence belongs to the process, not to the fixture. Without this stop, a test
  // that ends early on a failed assertion would leave its thread beating into the next one.
  void TearDown() override { stop_realm_presence(); }
  PresenceOptions options(std::chrono::milliseconds interval = 50ms) {
    platform::HttpClientOptions http;
    http.ca_bundle = platform::service_settings().ca_bundle;
    auto client = *platform::HttpClient::create(http);
    PresenceOptions o;
    o.interval = interval;
    // The client and the address are held by value, because the thread may call this after the
    // fixture is gone.
    o.step = [client, base = backend_.base_url()](
                 std::string_view path) -> std::expected<std::string, app::CodedError> {
      auto reply =
          client->send({platform::HttpMethod::Post, base + std::string(path), {}, std::string_view("{}")});
      if (!reply) return std::unexpected(app::CodedError{"CORE_AUTH_CANT_REACH_SERVER"});
      // The status is not looked at, so a scripted 500 reaches the presence code as its body text
      // and is reported there as malformed.
      return reply->body;
    };
    // Threads are never joined: they hold the shared state, never the fixture.
    o.running_game_pid = [running = running_] { return running->load() ? 4242u : 0u; };
    o.session_folder = [] { return std::optional<std::filesystem::path>("/sessions/1"); };
    // The log is shared with the thread, which keeps it alive for a late line.
    o.append_session_log = [log = log_](const std::filesystem::path& f, std::string_view t) {
      log->add(f, t);
    };
    return o;
  }
  std::size_t leaves() { return backend_.count("POST", "/launcher/v1/realms/presence/leave"); }
  std::size_t beats() { return backend_.count("POST", "/launcher/v1/realms/presence/heartbeat"); }
  bool eventually(const std::function<bool()>& ok) {
    // Polls up to 400 times at 25 ms, about 10 s in all. The condition is evaluated once more for
    // the result, so it must be repeatable.
    for (int i = 0; i < 400 && !ok(); ++i) std::this_thread::sleep_for(25ms);
    return ok();
  }

  fakes::GameBackendFake backend_;
  std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<SessionLog> log_ = std::make_shared<SessionLog>();
};

TEST_F(RealmPresence, StopBeforeTheFirstBeatSendsOnlyTheLeave) {
  // The long interval gives the stop time to arrive before any heartbeat is due.
  start_realm_presence("ember-hold", options(10s));
  stop_realm_presence();
  ASSERT_TRUE(eventually([&] { return leaves() == 1; }));
  EXPECT_EQ(beats(), 0u);
  // The backend counts the leave before the thread has its reply and can log it, so the log needs
  // a wait of its own.
  ASSERT_TRUE(log_->wait_for(1));
  EXPECT_EQ(log_->texts(), std::vector<std::string>{"realm presence: left the realm"});
  stop_realm_presence();  // an empty slot: nothing happens
  // Two intervals' worth of the other tests' time, enough for a wrong second leave to show up.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(leaves(), 1u);
}

TEST_F(RealmPresence, StatusLinesOnlyWhenTheStatusChanges) {
  // The scripted replies are used in order, then the standing one set below. Beats 1 and 2 report
  // no realm and give one line; beat 3 fails and gives the failure line; beat 4 reports no realm
  // again, which is still the last known status, so it logs nothing; beat 5 brings the realm and
  // the third line.
  backend_.script("POST", "/launcher/v1/realms/presence/heartbeat",
                  FakeReply::json(200, R"({"realm":null})"));
  backend_.script("POST", "/launcher/v1/realms/presence/heartbeat",
                  FakeReply::json(200, R"({"realm":null})"));
  backend_.script("POST", "/launcher/v1/realms/presence/heartbeat", FakeReply::json(500, "not json"));
  backend_.script("POST", "/launcher/v1/realms/presence/heartbeat",
                  FakeReply::json(200, R"({"realm":null})"));
  backend_.set_presence(FakeReply::json(
      200, R"({"realm":{"name":"Ember","serving":true,"hubReady":false,"hostOnline":true}})"));
  start_realm_presence("ember-hold", options());
  // Six beats are the four scripted ones and two with the standing reply, so a repeated realm
  // status is covered too.
  ASSERT_TRUE(eventually([&] { return beats() >= 6; }));
  stop_realm_presence();
  ASSERT_TRUE(eventually([&] { return leaves() == 1; }));
  ASSERT_TRUE(log_->wait_for(4));
  EXPECT_EQ(log_->texts(),
            (std::vector<std::string>{
                "realm presence: ember-hold: no realm presence yet (the game login binds it)",
                "realm presence heartbeat failed, retrying in 30 s: CORE_SERVERS_PRESENCE_MALFORMED",
                "realm presence: Ember hostOnline=true serving=true hubReady=false",
                "realm presence: left the realm",
            }));
}

TEST_F(RealmPresence, TheGameEndingEndsTheThreadWithOneLeave) {
  start_realm_presence("ember-hold", options());
  ASSERT_TRUE(eventually([&] { return beats() >= 1; }));
  *running_ = false;  // the watcher has not stopped the thread yet
  ASSERT_TRUE(eventually([&] { return leaves() == 1; }));
  const auto beats_then = beats();
  // Four intervals of 50 ms: a thread that was still running would have sent more beats by now.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(beats(), beats_then);
  EXPECT_EQ(leaves(), 1u);
}

TEST_F(RealmPresence, NoGameAtStartMeansOnlyALeave) {
  *running_ = false;
  // The process id is already zero at the first check, so the thread goes straight to its leave.
  start_realm_presence("ember-hold", options());
  ASSERT_TRUE(eventually([&] { return leaves() == 1; }));
  EXPECT_EQ(beats(), 0u);
}

TEST_F(RealmPresence, AStopDuringAHeartbeatStillLeavesOnce) {
  backend_.set_presence([] {
    auto r = FakeReply::json(200, R"({"realm":null})");
    // Eight times the interval, so the stop below arrives while this reply is still pending.
    r.delay = 400ms;
    return r;
  }());
  start_realm_presence("ember-hold", options());
  ASSERT_TRUE(eventually([&] { return backend_.requests().size() >= 1; }));  // a heartbeat is on the wire
  stop_realm_presence();
  ASSERT_TRUE(eventually([&] { return leaves() == 1; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(leaves(), 1u);
  // After the slow reply the thread must notice the stop before it sends another beat.
  EXPECT_EQ(beats(), 1u);
}

TEST_F(RealmPresence, ASecondStartStopsTheFirstWhichLeaves) {
  start_realm_presence("ember-hold", options());
  // There is room for one presence only: this start stops the first thread, whose leave is the one
  // counted next. The final stop adds the second.
  start_realm_presence("ash-vale", options());
  ASSERT_TRUE(eventually([&] { return leaves() == 1; }));
  ASSERT_TRUE(eventually([&] { return beats() >= 2; }));
  stop_realm_presence();
  ASSERT_TRUE(eventually([&] { return leaves() == 2; }));
}

TEST_F(RealmPresence, InThisSystemEveryStepIsUnavailable) {
  auto o = options();
  o.step = unavailable_presence_step;
  start_realm_presence("ember-hold", o);
  // Both lines come before the stop, so a failure is logged each time it happens, unlike an
  // unchanged status.
  ASSERT_TRUE(log_->wait_for(2));
  stop_realm_presence();
  // The leave line has to be the last one, and it may come some time after the stop, behind
  // further heartbeat failures.
  ASSERT_TRUE(eventually([&] {
    auto t = log_->texts();
    return !t.empty() && t.back().starts_with("realm presence leave failed");
  }));
  auto texts = log_->texts();
  EXPECT_EQ(texts.front(), "realm presence heartbeat failed, retrying in 30 s: GRAVEWIND_LAUNCH_UNAVAILABLE");
  EXPECT_EQ(
      texts.back(),
      "realm presence leave failed (the backend expires it in two minutes): GRAVEWIND_LAUNCH_UNAVAILABLE");
  EXPECT_TRUE(backend_.requests().empty());
}

// The launcher's own options follow the running game's process id: a leftover game process or a
// second launch keeps "a game runs or starts" true, but not the presence of a game that ended.
TEST_F(RealmPresence, TheLaunchersOptionsFollowTheRunningGamesProcessId) {
  // Static because the hook is process-wide and keeps its function after this test; the function
  // needs no capture this way.
  static std::atomic<std::uint32_t> pid{0};
  qlm::servers::testing::game_running_switch() = true;
  ASSERT_TRUE(app::game_hooks().running_game_pid.fill([] { return pid.load(); }));
  auto o = default_presence_options();
  const auto mine = options();
  // Only the timing, the transport and the log are replaced. The source of the process id stays
  // the launcher's own, which is what is under test.
  o.interval = mine.interval;
  o.step = mine.step;
  o.append_session_log = mine.append_session_log;

  start_realm_presence("ember-hold", o);  // the broad flag says a game runs; no game process id
  ASSERT_TRUE(eventually([&] { return leaves() == 1; }));
  EXPECT_EQ(beats(), 0u);

  pid = 4242;
  // The first thread ended with its leave, so a new start is needed; a changed process id does not
  // revive it.
  start_realm_presence("ember-hold", o);
  ASSERT_TRUE(eventually([&] { return beats() >= 2; }));
  pid = 0;  // the game ended; the watcher has not stopped the thread yet
  ASSERT_TRUE(eventually([&] { return leaves() == 2; }));
  qlm::servers::testing::game_running_switch() = false;
}

}  // namespace
}  // namespace qlm::servers
