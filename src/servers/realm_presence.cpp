/*
 * Tells the backend that a player is on a realm: a detached thread waits one interval, checks that
 * the game still runs and sends a heartbeat, then sends one leave when that loop ends. Starting
 * puts a StopSender in a process-wide slot and hands the thread the StopState they share; taking
 * the sender out of the slot and destroying it is the stop signal. Neither start nor stop waits
 * for the thread, so an earlier one may still be sending its leave while the next one runs.
 */
#include "servers/realm_presence.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/game_hooks.hpp"
#include "app/session_log_hook.hpp"
#include "platform/named_thread.hpp"
#include "servers/server_address.hpp"

namespace qlm::servers {
namespace {

// The receiving end's state: set once the sender is dropped.
struct StopState {
  std::mutex lock;
  std::condition_variable wake;
  bool stopped = false;
};

// Dropping the sender (its only copy) wakes the thread as if told to stop.
class StopSender {
 public:
  explicit StopSender(std::shared_ptr<StopState> state) : state_(std::move(state)) {}
  StopSender(const StopSender&) = delete;
  StopSender& operator=(const StopSender&) = delete;
  ~StopSender() {
    {
      // Set under the lock so that the thread cannot test the flag, miss the change and then sleep
      // through the notify.
      std::lock_guard guard(state_->lock);
      state_->stopped = true;
    }
    state_->wake.notify_all();
  }

 private:
  std::shared_ptr<StopState> state_;
};

std::mutex& slot_lock() {
  static std::mutex lock;
  return lock;
}
std::unique_ptr<StopSender>& slot() {
  // Never destroyed: a detached thread may outlive static destruction at exit.
  static auto* sender = new std::unique_ptr<StopSender>();
  return *sender;
}

const char* flag(bool v) { return v ? "true" : "false"; }

void realm_presence_loop(std::string realm, std::optional<std::filesystem::path> folder,
                         std::shared_ptr<StopState> stop, PresenceOptions options) {
  // The folder found at the start wins, so late lines such as the leave still reach the log of the
  // game they belong to. If there was none, it is asked for again at each line; without a folder
  // the line is dropped.
  auto log = [&](const std::string& text) {
    std::optional<std::filesystem::path> target = folder;
    if (!target && options.session_folder) target = options.session_folder();
    if (target && options.append_session_log) options.append_session_log(*target, text);
  };
  auto running = [&] { return options.running_game_pid && options.running_game_pid() != 0; };
  if (running()) {
    std::optional<std::string> previous;
    while (true) {
      {
        std::unique_lock guard(stop->lock);
        // The flag is tested before sleeping, so a stop given earlier ends the wait at once.
        // Waiting comes before the first request: by default the first heartbeat goes out about 30
        // s after the start.
        if (stop->wake.wait_for(guard, options.interval, [&] { return stop->stopped; })) break;
      }
      // The game may have ended during the wait; without this second look it would get one more
      // heartbeat.
      if (!running()) break;
      auto reply = options.step(kPresenceHeartbeatPath);
      if (!reply) {
        log("realm presence heartbeat failed, retrying in 30 s: " + reply.error().text());
        continue;
      }
      auto view = read_presence_view(*reply);
      if (!view) {
        log("realm presence heartbeat failed, retrying in 30 s: CORE_SERVERS_PRESENCE_MALFORMED");
        continue;
      }
      std::string status = presence_status_text(*view, realm);
      // `previous` starts empty, so the first readable reply is logged. Failures leave it alone,
      // so an unchanged status is not logged again after them.
      if (status != previous) {
        log("realm presence: " + status);
        previous = std::move(status);
      }
    }
  }
  // Reached after a stop, after the game's end, and at once when no game ran at the start.
  auto left = options.step(kPresenceLeavePath);
  if (!left)
    log("realm presence leave failed (the backend expires it in two minutes): " + left.error().text());
  else
    log("realm presence: left the realm");
}

}  // namespace

[[nodiscard]] std::expected<std::string, app::CodedError> unavailable_presence_step(std::string_view path) {
  [[maybe_unused]] const std::string address = official_backend_address() + std::string(path);
  return std::unexpected(app::CodedError{"GRAVEWIND_LAUNCH_UNAVAILABLE"});
}

PresenceOptions default_presence_options() {
  PresenceOptions options;
  options.running_game_pid = [] { return app::running_game_pid_now(); };
  options.session_folder = []() -> std::optional<std::filesystem::path> {
    const auto* sink = app::session_log_sink();
    return sink ? sink->session_log_path() : std::nullopt;
  };
  options.append_session_log = [](const std::filesystem::path& folder, std::string_view text) {
    if (const auto* sink = app::session_log_sink()) sink->append_session_log(folder, text);
  };
  return options;
}

std::string presence_status_text(const PresenceView& view, std::string_view realm_name) {
  if (!view.realm) return std::string(realm_name) + ": no realm presence yet (the game login binds it)";
  const auto& r = *view.realm;
  return r.name + " hostOnline=" + flag(r.host_online) + " serving=" + flag(r.serving) +
         " hubReady=" + flag(r.hub_ready);
}

void start_realm_presence(std::string realm_name, PresenceOptions options) {
  auto state = std::make_shared<StopState>();
  std::unique_ptr<StopSender> previous;
  {
    std::lock_guard guard(slot_lock());
    previous = std::exchange(slot(), std::make_unique<StopSender>(state));
  }
  previous.reset();  // the earlier thread stops and sends its leave
  std::optional<std::filesystem::path> folder =
      options.session_folder ? options.session_folder() : std::nullopt;
  // No thread: no presence for this game. The sender stays in the slot until the next stop.
  (void)platform::spawn_named_thread(
      "realm-presence", [realm_name = std::move(realm_name), folder = std::move(folder),
                         state = std::move(state), options = std::move(options)]() mutable {
        realm_presence_loop(std::move(realm_name), std::move(folder), std::move(state), std::move(options));
      });
}

void stop_realm_presence() {
  std::unique_ptr<StopSender> sender;
  {
    std::lock_guard guard(slot_lock());
    // The signal is given when `sender` is destroyed at the end of the function, after the slot
    // lock is released. An empty slot yields null and nothing happens.
    sender = std::move(slot());
  }
}

}  // namespace qlm::servers
