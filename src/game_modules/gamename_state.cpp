/*
 * Takes an in-game name request through argument checks, the pinned addresses, the account binding
 * and the cooldown table, in that order, and only then to the network. GameNameState holds the
 * bound account and the cooldowns behind one mutex. The binding has to be refreshed before a
 * cooldown is looked up, otherwise the wait earned by one account would hold back the next.
 * Failures on the way come back as GameNameError values, and a rate limit reported by the service
 * feeds the table that later calls consult.
 */
#include "game_modules/gamename_state.hpp"

#include "game_modules/module_call.hpp"

namespace qlm::game_modules {
namespace {

using Kind = GameNameOperation::Kind;

std::unexpected<GameNameError> fail(std::string_view code, std::uint16_t status) {
  return std::unexpected(game_name_error(code, status));
}

std::unexpected<GameNameError> from_module(const ModuleError& error) {
  return fail(error.code, error.status);
}

}  // namespace

GameNameState::GameNameState(std::shared_ptr<ModuleCredentialSource> session,
                             std::function<GameNameClock::time_point()> clock)
    : session_(std::move(session)), clock_(std::move(clock)) {}

void GameNameState::bind_account(const std::optional<std::string>& account_id) {
  std::lock_guard lock(mutex_);
  // Each call rebinds, so an unchanged account must leave here or its running cooldowns would be
  // lost. Switching from A to B and back to A leaves no cooldown for A.
  if (account_ == account_id) return;
  account_ = account_id;
  cooldowns_.clear();
}

void GameNameState::record_cooldown(const std::string& game_id, Kind kind, std::uint64_t seconds) {
  // The clock is read before the lock, so the injected function never runs while the mutex is
  // held.
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  // The key joins game and kind, so a limit on claims leaves availability checks of the same game
  // free.
  cooldowns_.start(std::pair{game_id, kind}, now, seconds);
}

std::optional<std::uint64_t> GameNameState::running_cooldown(const std::string& game_id, Kind kind) {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  return cooldowns_.left(std::pair{game_id, kind}, now);
}

[[nodiscard]] GameNameResult gamename_call(std::span<const PinnedBase> bases, GameNameState& state,
                                           const std::string& game_id, const GameNameOperation& operation) {
  if (!is_known_game_id(game_id) || !check_gamename_request(operation)) return fail("INVALID_ARGUMENT", 0);
  const auto* names = find_pinned_base(bases, game_id, kGameNameContract);
  const auto* social = find_pinned_base(bases, game_id, kSocialContract);
  // The two bases must match exactly: a names base ending in "/" would require "//social" in the
  // other one.
  if (!names || !social || social->base != names->base + "/social") return fail("MODULE_NOT_CONFIGURED", 0);
  auto& session = state.session();
  const auto binding = session.current_module_credential();
  if (!binding) {
    state.bind_account(std::nullopt);
    return fail("MODULE_SESSION_UNAVAILABLE", 0);
  }
  state.bind_account(binding->account_id);
  if (const auto left = state.running_cooldown(game_id, operation.kind)) {
    GameNameError waiting = game_name_error("RATE_LIMITED", 429);
    // This refusal is made locally without a request, with the code and status of a rate limit,
    // plus the seconds still to wait.
    waiting.retry_after_secs = *left;
    return std::unexpected(std::move(waiting));
  }
  auto call = call_with_module_credential(
      session, social->base, game_id,
      [&](const ModuleCredential& credential) {
        // The credential is requested for the social base, while the name request itself goes to
        // the names base.
        return send_gamename_request(names->base, credential.access_token.reveal(), operation);
      },
      [](const GameNameError& error) { return credential_ask(error.status, error.code); },
      AccountCheck::after_success);
  // Two layers of result: the outer one fails when the credential call itself does, the inner one
  // carries the service's own answer.
  if (!call) return from_module(call.error().error);
  auto& answer = call->answer;
  if (!answer) {
    // A limit without a stated wait counts as 60 seconds.
    if (answer.error().code == "RATE_LIMITED") {
      state.record_cooldown(game_id, operation.kind, answer.error().retry_after_secs.value_or(60));
    }
    return std::unexpected(std::move(answer.error()));
  }
  // Tested only after a successful answer, which is then withheld because it belongs to the
  // earlier account; a service error has already been returned as itself.
  if (call->account_changed) return fail("ACCOUNT_CHANGED", 0);
  return std::move(*answer);
}

namespace {

[[nodiscard]] GameNameResult named_call(std::span<const PinnedBase> bases, GameNameState& state,
                                        const std::string& game_id, Kind kind, std::string_view name) {
  auto normal = normalize_game_name(name);
  if (!normal) return fail("INVALID_ARGUMENT", 0);
  // The normalised spelling is what gets sent, not the text as typed.
  return gamename_call(bases, state, game_id, GameNameOperation{kind, std::move(*normal)});
}

}  // namespace

[[nodiscard]] GameNameResult gamename_availability_body(std::span<const PinnedBase> bases,
                                                        GameNameState& state, const std::string& game_id,
                                                        std::string_view name) {
  return named_call(bases, state, game_id, Kind::availability, name);
}

[[nodiscard]] GameNameResult gamename_claim_body(std::span<const PinnedBase> bases, GameNameState& state,
                                                 const std::string& game_id, std::string_view name) {
  return named_call(bases, state, game_id, Kind::claim, name);
}

}  // namespace qlm::game_modules
