#pragma once
// The launch adapters: for each game the launcher knows, which starter program to start, with
// which argument templates, and which builds of it are accepted; the process-wide record of the
// launch in progress; and the hooks through which setup and the update controller hear of starts
// and ends of that launch.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "framework/once_slot.hpp"

namespace qlm::launch {

inline constexpr std::string_view kGravewindId = "gravewind";
// The catalog of known launcher game ids, in its order.
inline constexpr std::array<std::string_view, 1> kKnownGameIds{kGravewindId};
bool is_known_game_id(std::string_view game_id) noexcept;

// One accepted build of a starter program: SHA-256 as 64 hexadecimal digits, size in bytes.
struct StarterPin {
  std::string sha256;
  std::uint64_t size = 0;
  friend bool operator==(const StarterPin&, const StarterPin&) = default;
};

struct GameAdapter {
  std::optional<std::string> program;  // none while no game folder is known
  std::vector<std::string> arguments;  // templates; "{ticket}" and "{device_id}" are placeholders
  std::vector<StarterPin> pins;        // an empty list accepts no build
  bool enabled = false;
  bool launch_enabled = false;
  friend bool operator==(const GameAdapter&, const GameAdapter&) = default;
};

using AdapterTable = std::map<std::string, GameAdapter, std::less<>>;

// The enabled row of a known game id, or none.
const GameAdapter* find_game_adapter(const AdapterTable& table, std::string_view game_id);

struct AdapterError {
  enum class Kind : std::uint8_t { invalid, changed, code };
  Kind kind = Kind::invalid;
  std::optional<app::CodedError> refusal;  // for Kind::code
  static AdapterError invalid() { return {Kind::invalid, {}}; }
  static AdapterError changed() { return {Kind::changed, {}}; }
  static AdapterError of(app::CodedError refusal) { return {Kind::code, std::move(refusal)}; }
  static AdapterError of(std::string_view code) { return of(app::CodedError(code)); }
  friend bool operator==(const AdapterError&, const AdapterError&) = default;
};

inline constexpr std::string_view kAdapterInvalid = "CORE_GAME_ADAPTER_INVALID";
inline constexpr std::string_view kAdapterChanged = "CORE_GAME_ADAPTER_CHANGED";
app::CodedError launch_adapter_error_code(const AdapterError& error);

// The launch in progress through an adapter. One mutex guards the record; the launch-in-progress
// flag lives beside it so the driver can test it without the lock.
class AdapterLaunchState {
 public:
  // The game id of the active launch (a process recorded, its exit not seen), or none.
  std::optional<std::string> running_game() const;
  // Records a started launch: game id and process id set, both seen marks cleared, the
  // generation raised; answers the new generation.
  std::uint64_t record(std::uint32_t pid, std::string_view game_id);
  // Clears the record only while it still belongs to `generation`.
  bool clear(std::uint64_t generation);
  // What the running check saw of the game's own process (none: the listing failed): marks the
  // active "gravewind" launch seen running, or its exit seen once it was seen running. Answers
  // the active launch's game id afterwards.
  std::optional<std::string> note_game_observation(std::optional<bool> game_running);
  std::uint32_t pid() const noexcept { return pid_.load(std::memory_order_acquire); }

  // Atomic test-and-set: false when another launch is being prepared.
  bool try_begin_launch() noexcept { return !launch_in_progress_.exchange(true, std::memory_order_acq_rel); }
  void end_launch() noexcept { launch_in_progress_.store(false, std::memory_order_release); }
  bool launch_in_progress() const noexcept { return launch_in_progress_.load(std::memory_order_acquire); }

 private:
  bool active_locked() const { return pid_.load(std::memory_order_relaxed) != 0 && !exit_seen_; }
  mutable std::mutex mutex_;
  std::optional<std::string> game_id_;
  std::uint64_t generation_ = 0;
  bool seen_running_ = false;
  bool exit_seen_ = false;
  std::atomic<std::uint32_t> pid_{0};
  std::atomic<bool> launch_in_progress_{false};
};

// The process's record.
AdapterLaunchState& adapter_launch_state();
std::optional<std::string> running_adapter_game();

// The update controller's two hooks, each set once per process (a later callback is dropped).
struct GameHookSlots {
  fw::OnceSlot<void(const std::string& game_id, std::uint32_t exit_code)> adapter_exit;
  fw::OnceSlot<void(const std::string& game_id)> game_started;
};
GameHookSlots& game_hook_slots();
void notify_game_hook(std::function<void(const std::string&, std::uint32_t)> on_exit,
                      std::function<void(const std::string&)> on_started);

}  // namespace qlm::launch
