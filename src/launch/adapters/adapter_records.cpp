/*
 * Looks up adapters by game id and keeps a mutex-guarded launch record whose generation number
 * ties a later clear to the start that made it. A launch counts as active while its process id is
 * nonzero and no exit has been seen, and the game id is given out only under that test. The record
 * and the hook slots are function-local statics, built on first use and shared by the whole
 * process.
 */
#include "launch/adapters/adapter_records.hpp"

#include <algorithm>

namespace qlm::launch {

bool is_known_game_id(std::string_view game_id) noexcept {
  return std::find(kKnownGameIds.begin(), kKnownGameIds.end(), game_id) != kKnownGameIds.end();
}

const GameAdapter* find_game_adapter(const AdapterTable& table, std::string_view game_id) {
  if (!is_known_game_id(game_id)) return nullptr;
  auto it = table.find(game_id);
  // Only `enabled` is tested: a row with `launch_enabled` false is still returned.
  if (it == table.end() || !it->second.enabled) return nullptr;
  return &it->second;
}

app::CodedError launch_adapter_error_code(const AdapterError& error) {
  switch (error.kind) {
    case AdapterError::Kind::invalid:
      return app::CodedError(kAdapterInvalid);
    case AdapterError::Kind::changed:
      return app::CodedError(kAdapterChanged);
    case AdapterError::Kind::code:
      break;
  }
  // A code error that carries no refusal falls back to the invalid code.
  return error.refusal.value_or(app::CodedError(kAdapterInvalid));
}

std::optional<std::string> AdapterLaunchState::running_game() const {
  std::lock_guard lock(mutex_);
  if (!active_locked()) return std::nullopt;
  return game_id_;
}

std::uint64_t AdapterLaunchState::record(std::uint32_t pid, std::string_view game_id) {
  std::lock_guard lock(mutex_);
  game_id_ = std::string(game_id);
  pid_.store(pid, std::memory_order_release);
  seen_running_ = false;
  exit_seen_ = false;
  return ++generation_;
}

bool AdapterLaunchState::clear(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  // After two records the generation is 2, so a late clear(1) leaves the second launch in place.
  if (generation_ != generation) return false;
  pid_.store(0, std::memory_order_release);
  game_id_.reset();
  seen_running_ = false;
  exit_seen_ = false;
  return true;
}

std::optional<std::string> AdapterLaunchState::note_game_observation(std::optional<bool> game_running) {
  std::lock_guard lock(mutex_);
  // Not running counts as an exit only after a running observation: false, true, false sets the
  // exit mark on the third call. An empty observation changes neither mark.
  if (active_locked() && game_id_ == kGravewindId && game_running) {
    if (*game_running)
      seen_running_ = true;
    else if (seen_running_)
      exit_seen_ = true;
  }
  if (!active_locked()) return std::nullopt;
  return game_id_;
}

AdapterLaunchState& adapter_launch_state() {
  static AdapterLaunchState state;
  return state;
}

std::optional<std::string> running_adapter_game() { return adapter_launch_state().running_game(); }

GameHookSlots& game_hook_slots() {
  static GameHookSlots slots;
  return slots;
}

void notify_game_hook(std::function<void(const std::string&, std::uint32_t)> on_exit,
                      std::function<void(const std::string&)> on_started) {
  (void)game_hook_slots().adapter_exit.fill(std::move(on_exit));
  (void)game_hook_slots().game_started.fill(std::move(on_started));
}

}  // namespace qlm::launch
