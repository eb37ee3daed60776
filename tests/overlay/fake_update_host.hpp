/*
 * Lets a test drive the update controller by setting fields, then read back counters and lists to
 * see what the controller did. Fields a test may change while other threads run are atomics or
 * guarded by one mutex. A change notice wakes wait_for, through which the test waits for the
 * controller's progress. A history summary is first staged, and settling it then either adds it to
 * the history list or drops it.
 */
#pragma once
// A GameUpdateHost whose answers a test sets: a game folder in a temp folder, the tests' key
// table, a fixed clock, the channel, a real feed source over a loopback content host, a change
// gate of its own, and records of what the controller told it.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "overlay/feed_source.hpp"
#include "overlay/gravewind_update_host.hpp"
#include "overlay/update_host.hpp"
#include "qlm-adopted-feed/release_fixture.hpp"

namespace qlm::test {

class FakeUpdateHost : public overlay::GameUpdateHost {
 public:
  std::optional<std::filesystem::path> game_folder() override {
    std::lock_guard lock(mutex);
    return folder;
  }
  bool game_folder_trusted(const std::filesystem::path& f) override {
    // The flag can only take trust away: when it is true, the folder must still pass the real
    // check.
    return trusted && overlay::game_folder_passes_trust(f);
  }
  bool game_busy() override { return busy.load(); }
  std::int64_t now_unix() override { return now.load(); }
  feed::ChannelCode channel_from_policy() override {
    ++policy_asks;
    return policy_channel.load();
  }
  std::optional<feed::ChannelCode> confirmed_channel() override {
    std::lock_guard lock(mutex);
    return confirmed;
  }
  void forget_channel() override {
    std::lock_guard lock(mutex);
    confirmed.reset();
    ++forgets;
  }
  bool renew_feed_session(feed::ChannelCode) override {
    ++renewals;
    return renew_succeeds.load();
  }
  bool consent_outdated() override { return consent_is_outdated.load(); }
  std::shared_ptr<overlay::FeedSource> feed_sources(feed::ChannelCode channel) override {
    std::lock_guard lock(mutex);
    // An empty base stands for a host that has no feed to offer.
    if (feed_base.empty()) return nullptr;
    std::optional<game_modules::ModuleCredential> credential;
    // Only the pre-release channels get the bearer; the stable source is built without a
    // credential.
    if (channel != feed::kChannelStable) {
      game_modules::ModuleCredential c;
      c.access_token = platform::SecretText(bearer);
      c.account_id = "acct-1";
      credential = std::move(c);
    }
    return std::shared_ptr<overlay::FeedSource>(
        overlay::feed_source(feed_base, channel, std::move(credential)));
  }
  const feed::KeyTable* key_table() override {
    // With keys off there is no table at all. Otherwise the pointer leads into this object or to
    // the shared fixture table, so the host must outlive its use.
    if (!keys) return nullptr;
    return table ? &*table : &feed::fixture::fixture_table();
  }
  bool dlss_chosen() override { return dlss.load(); }
  bool auto_update_allowed() override { return auto_update.load(); }
  std::uint64_t speed_limit() override { return 0; }
  std::optional<std::uint64_t> free_space(const std::filesystem::path&) override {
    std::lock_guard lock(mutex);
    return free;
  }
  std::optional<servers::ChangeGate::Permit> take_change_gate() override { return gate.try_acquire(); }
  void notify_changed() override {
    std::lock_guard lock(mutex);
    ++notices;
    changed.notify_all();
  }
  bool queue_turn() override {
    // Refusals are used up before turn is looked at. With turn_refusals at 2, two calls return
    // false and the third returns turn.
    if (turn_refusals.load() > 0) {
      --turn_refusals;
      return false;
    }
    return turn.load();
  }
  void stage_history(const overlay::HistorySummary& summary) override {
    std::lock_guard lock(mutex);
    staged = summary;
  }
  std::optional<overlay::HistorySummary> staged_history() override {
    std::lock_guard lock(mutex);
    return staged;
  }
  void settle_history(bool completed) override {
    std::lock_guard lock(mutex);
    // A summary reaches the history only if the work completed. The staged one is cleared either
    // way, so settling twice cannot add it twice.
    if (completed && staged) history.push_back(*staged);
    staged.reset();
  }
  bool prerelease_signed_off() override { return true; }

  // Waits until `done` holds (checked at every notice), at most `limit`.
  template <class Pred>
  bool wait_for(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] {
      // The mutex is released while done runs, because the condition may call host methods that
      // lock it, and a std::mutex must not be locked twice by one thread. It is taken again before
      // returning, as the condition variable requires.
      lock.unlock();
      const bool ok = done();
      lock.lock();
      return ok;
    });
  }

  // Guards folder, confirmed, feed_base, bearer, free, history, staged and notices. A test that
  // touches these while other threads run must hold it too.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::filesystem::path> folder;
  std::optional<feed::ChannelCode> confirmed = feed::kChannelStable;
  std::string feed_base;
  std::string bearer = "beta-bearer";
  std::optional<std::uint64_t> free;
  std::vector<overlay::HistorySummary> history;
  std::optional<overlay::HistorySummary> staged;
  std::size_t notices = 0;
  servers::ChangeGate gate;
  // This flag, keys and table are read without the mutex and are not atomic, so set them before
  // other threads use the host.
  bool trusted = true;
  bool keys = true;
  std::optional<feed::KeyTable> table;  // the tests' table when none
  std::atomic<bool> busy{false};
  std::atomic<std::int64_t> now{feed::fixture::kNow};
  std::atomic<feed::ChannelCode> policy_channel{feed::kChannelStable};
  std::atomic<int> policy_asks{0};
  std::atomic<int> forgets{0};
  std::atomic<int> renewals{0};
  std::atomic<bool> renew_succeeds{false};
  std::atomic<bool> consent_is_outdated{false};
  std::atomic<bool> dlss{false};
  std::atomic<bool> auto_update{true};
  std::atomic<bool> turn{true};
  std::atomic<int> turn_refusals{0};  // the next asks refused, as a download ending meanwhile
};

}  // namespace qlm::test
