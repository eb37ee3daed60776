#pragma once
// The starter program's one-time launch ticket for the purpose "play": whether the request asks
// the account service for a new game account (asking the player once, then remembering it), the
// request itself, and its failures as the launch codes the interface translates. Blocking; runs
// on the launch's blocking task. The ticket never reaches a log.
#include <expected>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "qlmid/account_client.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/launch_ticket.hpp"
#include "game_modules/library_state.hpp"

namespace qlm::play {

inline constexpr std::string_view kNewAccountDeclined = "CORE_GAME_NEW_ACCOUNT_DECLINED";
inline constexpr std::string_view kTicketPlatform = "windows";

// The launch code of a failed ticket request.
std::string launch_ticket_error_code(const qlmid::AccountError& error);

// The ticket provider over the account state, the library state (may be null: nothing
// remembered) and the application (for the prompt).
class PlayTicketProvider {
 public:
  PlayTicketProvider(fw::App& app, std::shared_ptr<qlmid::QlmId> account,
                     std::shared_ptr<game_modules::LibraryState> library)
      : app_(app), account_(std::move(account)), library_(std::move(library)) {}

  // True when the ticket must ask for a new game account; CORE_GAME_NEW_ACCOUNT_DECLINED when
  // the player would have to agree and did not (or could not be asked, or changed account).
  [[nodiscard]] std::expected<bool, app::CodedError> decide_new_game_account(std::string_view game_id);
  // The ticket and device id, or the launch code of the failure.
  [[nodiscard]] std::expected<qlmid::LaunchTicket, app::CodedError> issue_play_ticket(
      std::string_view service_game_id, std::string_view platform, bool create_game_account);

 private:
  bool already_chosen(const std::string& account_id, std::string_view game_id);
  fw::App& app_;
  std::shared_ptr<qlmid::QlmId> account_;
  std::shared_ptr<game_modules::LibraryState> library_;
};

}  // namespace qlm::play
