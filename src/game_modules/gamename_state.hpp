#pragma once
// The in-game name calls with the module session: the pinned bases, the account binding, the
// per-account cooldowns after the service said too many requests came, one renewal or reissue of
// the credential, and the check that the account did not change while a call ran.
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "framework/json.hpp"
#include "game_modules/gamename_protocol.hpp"
#include "game_modules/module_credentials.hpp"
#include "game_modules/pinned_bases.hpp"
#include "game_modules/wait_deadlines.hpp"

namespace qlm::game_modules {

using GameNameClock = std::chrono::steady_clock;

class GameNameState {
 public:
  explicit GameNameState(std::shared_ptr<ModuleCredentialSource> session,
                         std::function<GameNameClock::time_point()> clock = GameNameClock::now);
  GameNameState(const GameNameState&) = delete;
  GameNameState& operator=(const GameNameState&) = delete;

  [[nodiscard]] ModuleCredentialSource& session() const noexcept { return *session_; }
  // A different account (or none) drops every cooldown.
  void bind_account(const std::optional<std::string>& account_id);
  void record_cooldown(const std::string& game_id, GameNameOperation::Kind kind, std::uint64_t seconds);
  // The whole seconds left of a running cooldown (at least 1); a passed one is removed.
  std::optional<std::uint64_t> running_cooldown(const std::string& game_id, GameNameOperation::Kind kind);

 private:
  const std::shared_ptr<ModuleCredentialSource> session_;
  const std::function<GameNameClock::time_point()> clock_;
  std::mutex mutex_;
  std::optional<std::string> account_;
  WaitDeadlines<std::pair<std::string, GameNameOperation::Kind>> cooldowns_;
};

using GameNameResult = std::expected<fw::Json, GameNameError>;

[[nodiscard]] GameNameResult gamename_call(std::span<const PinnedBase> bases, GameNameState& state,
                                           const std::string& game_id, const GameNameOperation& operation);
[[nodiscard]] GameNameResult gamename_availability_body(std::span<const PinnedBase> bases,
                                                        GameNameState& state, const std::string& game_id,
                                                        std::string_view name);
[[nodiscard]] GameNameResult gamename_claim_body(std::span<const PinnedBase> bases, GameNameState& state,
                                                 const std::string& game_id, std::string_view name);

}  // namespace qlm::game_modules
