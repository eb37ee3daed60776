/*
 * Gets the launch ticket for a game and settles beforehand whether that ticket may create a new
 * game account. decide_new_game_account weighs the library entry, a remembered choice and the
 * player's answer to a prompt; the launch driver passes its result to issue_play_ticket. Both
 * dereference the account, so the provider may be asked only while one is present.
 */
#include "play/play_ticket.hpp"

#include <algorithm>

#include "app/dialog_texts.hpp"
#include "app/native_prompts.hpp"
#include "app/ui_locale.hpp"
#include "game_modules/library_client.hpp"

namespace qlm::play {
namespace {

constexpr std::string_view kTicketPurpose = "play";

}  // namespace

// Known codes are tested before the bare status, so LINK_REQUIRED keeps its meaning whatever the
// status is. An unknown code with status 429 still becomes the rate limit, with 401 the expired
// session, and anything else a plain refusal.
std::string launch_ticket_error_code(const qlmid::AccountError& error) {
  const std::string& code = error.code;
  if (code == "RATE_LIMITED") return "CORE_GAME_TICKET_RATE_LIMITED";
  if (code == "LINK_REQUIRED") {
    // Only the service answers with a reason; the client's own errors carry no details.
    const bool existing_chosen =
        error.status && error.details && error.details->reason == "existing_account_chosen";
    return existing_chosen ? "CORE_GAME_LINK_EXISTING_CHOSEN" : "CORE_GAME_LINK_REQUIRED";
  }
  if (code == "CLIENT_NETWORK") return "CORE_GAME_TICKET_NETWORK";
  if (code == "CLIENT_NO_SESSION" || code == "AUTH_UNAUTHORIZED" || code == "AUTH_REFRESH_INVALID")
    return "CORE_GAME_SESSION_EXPIRED";
  if (code == "CLIENT_RESTARTING") return "CORE_LAUNCH_UPDATE_INSTALLING";
  if (code == "AUTH_CONSENT_REQUIRED") return "CORE_GAME_CONSENT_REQUIRED";
  if (code == "AUTH_EMAIL_UNVERIFIED" || code == "EMAIL_VERIFICATION_REQUIRED")
    return "CORE_GAME_EMAIL_UNVERIFIED";
  if (code == "TICKET_GAME_UNAVAILABLE") return "CORE_GAME_UNAVAILABLE";
  if (error.status == 401) return "CORE_GAME_SESSION_EXPIRED";
  if (error.status == 429) return "CORE_GAME_TICKET_RATE_LIMITED";
  return "CORE_GAME_TICKET_REFUSED";
}

// Without a library state nothing can be remembered, so the answer is no and the player is asked
// again.
bool PlayTicketProvider::already_chosen(const std::string& account_id, std::string_view game_id) {
  if (!library_) return false;
  return library_->with_choices([&](game_modules::LibraryChoices& choices) {
    return qlmid::lookup_account_game_key(choices.keys, account_id, game_id);
  });
}

std::expected<bool, app::CodedError> PlayTicketProvider::decide_new_game_account(std::string_view game_id) {
  const app::CodedError declined(kNewAccountDeclined);
  // A library that cannot be read never blocks the launch: the ticket then asks for nothing.
  auto library = game_modules::list_library_games(**account_);
  if (!library) return false;
  auto entry = std::find_if(library->begin(), library->end(),
                            [&](const game_modules::LibraryEntry& e) { return e.game_id == game_id; });
  // Taken before the prompt so that it can be compared with the account present afterwards.
  const auto account_before = (*account_)->current_account_id();
  const bool chosen = account_before && already_chosen(*account_before, game_id);
  // Only an entry marked "new" that is still "unlinked" can lead to a new account. In the other
  // cases the launch goes on with a ticket that creates none.
  if (entry == library->end() || entry->choice != "new") return false;
  if (entry->status != "unlinked") return false;
  // An agreement remembered for this account and game replaces the prompt.
  if (chosen) return true;

  auto texts = app::new_account_dialog_text(app::current_ui_locale(), game_id);
  if (!texts) return std::unexpected(declined);
  auto answer = app::show_prompt_if_free(app_, *texts);
  // A prompt that could not be shown counts like a no: the launch is refused, not continued
  // without the account.
  if (!answer || !*answer) return std::unexpected(declined);

  // The player agreed for the account that was signed in when asked; a sign-out or a switch
  // meanwhile voids the answer.
  const auto account_after = (*account_)->current_account_id();
  if (!account_before || !account_after || *account_before != *account_after)
    return std::unexpected(declined);
  // Stored only after the account comparison, under the account that agreed. Without a library
  // state the agreement holds for this launch alone.
  if (library_)
    library_->with_choices([&](game_modules::LibraryChoices& choices) {
      game_modules::remember_new_account_choice(choices, *account_after, game_id);
    });
  return true;
}

std::expected<qlmid::LaunchTicket, app::CodedError> PlayTicketProvider::issue_play_ticket(
    std::string_view service_game_id, std::string_view platform, bool create_game_account) {
  auto ticket =
      (*account_)->create_launch_ticket(service_game_id, platform, create_game_account, kTicketPurpose);
  if (!ticket) return std::unexpected(app::CodedError(launch_ticket_error_code(ticket.error())));
  return std::move(*ticket);
}

}  // namespace qlm::play
