/*
 * Runs a polling loop that looks at the running game once per tick and keeps two process-wide
 * maps, role states and role sessions, in line with it. While an official game runs, a due time
 * and a count of skipped cycles decide when the next log line is written; otherwise both are
 * reset. Each map has its own lock, and no function here holds both at once, so there is no lock
 * order to keep. The stop flag and the started flag are atomics outside those locks.
 */
#include "launch/guard_loop/guard_loop.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <thread>

#include "launch/codes/launch_codes.hpp"
#include "launch/logs/session_logs.hpp"
#include "launch/process/running_game.hpp"
#include "platform/named_thread.hpp"

namespace qlm::launch {
namespace {

// A role's guard session; its secret parts are wiped when it is dropped. Nothing in this
// release makes one: the loop and the exit sequence only remove them.
struct GuardRoleSession {
  std::string session_id;
  std::string token;
  std::array<std::uint8_t, 32> key{};
  GuardRoleSession() = default;
  // Deleting the copy also leaves the type without a move, so the secrets stay in the one object
  // whose destructor wipes them. A map entry has to be built in place.
  GuardRoleSession(const GuardRoleSession&) = delete;
  ~GuardRoleSession() {
    // sodium_memzero is used because a plain memset on an object about to die may be optimised
    // away.
    sodium_memzero(key.data(), key.size());
    sodium_memzero(token.data(), token.size());
  }
};

// The transparent comparison std::less<> lets find take a string_view without building a string
// first.
struct GuardMaps {
  std::mutex states_lock;
  std::map<std::string, std::string, std::less<>> states;
  std::mutex sessions_lock;
  std::map<std::string, GuardRoleSession, std::less<>> sessions;
};

GuardMaps& maps() {
  static auto* m = new GuardMaps();  // the loop's thread may outlive static teardown
  return *m;
}

std::atomic<bool>& guard_loop_started() {
  static std::atomic<bool> started{false};
  return started;
}

constexpr std::string_view kSkippedOutcome = "GRAVEWIND_LAUNCH_UNAVAILABLE";

}  // namespace

std::atomic<bool>& guard_stop_requested() {
  static std::atomic<bool> stop{false};
  return stop;
}

std::chrono::milliseconds guard_backoff(const GuardTiming& timing, std::uint32_t skipped) {
  // The limit of 4 keeps the shift small however large the count grows. With the default timing,
  // counts 1 to 4 give 20, 40, 80 and 160 seconds; from 5 on, 320 is cut to the cap of 300. A
  // count of 0 is treated like 1.
  const std::uint32_t doublings = std::min<std::uint32_t>(skipped == 0 ? 0 : skipped - 1, 4);
  return std::min(timing.backoff * (1u << doublings), timing.backoff_cap);
}

void guard_state_update(std::string_view role, std::optional<std::string> status) {
  auto& m = maps();
  std::lock_guard lock(m.states_lock);
  if (status) {
    m.states.insert_or_assign(std::string(role), std::move(*status));
  } else if (auto it = m.states.find(role); it != m.states.end()) {
    m.states.erase(it);
  }
}

void forget_guard_role_session(std::string_view role) {
  auto& m = maps();
  std::lock_guard lock(m.sessions_lock);
  if (auto it = m.sessions.find(role); it != m.sessions.end()) m.sessions.erase(it);
}

void clear_guard_role_sessions() {
  auto& m = maps();
  std::lock_guard lock(m.sessions_lock);
  m.sessions.clear();
}

// Only empties the maps; the thread itself ends through the flag of guard_stop_requested.
void stop_guard_loop() {
  {
    auto& m = maps();
    std::lock_guard lock(m.states_lock);
    m.states.clear();
  }
  clear_guard_role_sessions();
}

// The locks are taken one after the other, so the sum may mix two moments while the loop is
// running. A role with both a state and a session counts twice.
std::size_t guard_state_entries() {
  auto& m = maps();
  std::size_t n = 0;
  {
    std::lock_guard lock(m.states_lock);
    n += m.states.size();
  }
  std::lock_guard lock(m.sessions_lock);
  return n + m.sessions.size();
}

void guard_loop(const GuardTiming& timing, const std::atomic<bool>& stop) {
  using clock = std::chrono::steady_clock;
  // Due at once, so the first tick that sees an official game writes its line without waiting.
  auto next_due = clock::now();
  std::uint32_t skipped = 0;
  while (!stop.load()) {
    const auto server = running_game_server();
    const bool official = running_game_pid().load() != 0 && server && *server == "official";
    // "host" is never active here; "client" only while the official game runs.
    for (std::string_view role : {kGuardRoleClient, kGuardRoleHost}) {
      if (official && role == kGuardRoleClient) continue;
      forget_guard_role_session(role);
      guard_state_update(role, std::nullopt);
    }
    if (official) {
      const auto now = clock::now();
      if (now >= next_due) {
        const std::string_view code = classify_launch_code(kSkippedOutcome);
        if (auto folder = session_log_path())
          (void)append_session_log(*folder, std::string(kGuardSkippedLine) + std::string(code));
        guard_state_update(kGuardRoleClient, std::nullopt);
        // Stops at the largest value, since a wrap to 0 would bring the short intervals back.
        if (skipped != UINT32_MAX) ++skipped;
        next_due = now + guard_backoff(timing, skipped);
      }
    } else {
      // Resetting both values gives the next official game an immediate line and the shortest
      // interval again.
      next_due = clock::now();
      skipped = 0;
    }
    // The flag is read only between sleeps, so a stop can take up to one tick to be noticed.
    std::this_thread::sleep_for(timing.tick);
  }
}

void start_guard_loop(fw::App&) {
  if (guard_stop_requested().load()) return;
  // exchange lets just one of several callers go on to spawn the thread. If spawning fails, the
  // flag is lowered again so that a later call can try.
  if (guard_loop_started().exchange(true)) return;
  if (!platform::spawn_named_thread("guard-loop", [] { guard_loop(GuardTiming{}, guard_stop_requested()); }))
    guard_loop_started() = false;
}

}  // namespace qlm::launch
