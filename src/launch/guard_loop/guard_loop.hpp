#pragma once
// The guard loop: one thread for the whole life of the launcher that watches whether a directly
// started game plays on the official server. It only observes: while such a game runs it notes
// in the session log, at growing intervals, that a guard cycle was skipped and the game keeps
// running; every tick it clears the guard state of the roles not in use.
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"

namespace qlm::launch {

inline constexpr std::string_view kGuardSkippedLine =
    "guard cycle skipped (observe only, the game keeps running): ";
inline constexpr std::string_view kGuardRoleClient = "client";
inline constexpr std::string_view kGuardRoleHost = "host";

struct GuardTiming {
  std::chrono::milliseconds tick{1000};
  std::chrono::milliseconds backoff{20'000};  // doubled per further skipped cycle
  std::chrono::milliseconds backoff_cap{300'000};
};

// Raised by the exit sequence; the loop ends at its next tick.
std::atomic<bool>& guard_stop_requested();

// Starts the loop's thread once (not after the stop flag was raised).
void start_guard_loop(fw::App& app);
// The loop's body; ends when `stop` is raised.
void guard_loop(const GuardTiming& timing, const std::atomic<bool>& stop);

// With a status, stores it for the role; without, removes the role's entry.
void guard_state_update(std::string_view role, std::optional<std::string> status);
void forget_guard_role_session(std::string_view role);
void clear_guard_role_sessions();
// Empties the role states, then the role sessions (never both locks at once).
void stop_guard_loop();

// How many roles hold a state or a session now (for tests and the exit log).
std::size_t guard_state_entries();

// The interval after the n-th skipped cycle in a row (n >= 1): backoff * 2^min(n-1, 4), capped.
std::chrono::milliseconds guard_backoff(const GuardTiming& timing, std::uint32_t skipped);

}  // namespace qlm::launch
