#include "commands/library_commands.hpp"

#include "app/dialog_texts.hpp"
#include "app/native_prompts.hpp"
#include "app/record_shape.hpp"
#include "app/ui_locale.hpp"
#include "commands/account_args.hpp"
#include "game_modules/library_client.hpp"
#include "game_modules/library_state.hpp"
#include "game_modules/pinned_bases.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
using game_modules::LibraryChoices;
using game_modules::LibraryEntry;
using game_modules::LibraryState;
using qlmid::QlmId;

[[nodiscard]] CommandResult own_failure(std::string_view code) {
  return account_failure(qlmid::account_error_from_message(code));
}

// An entry that cannot be written is the command's failure, never a null answer.
[[nodiscard]] std::expected<Json, CommandResult> entry_json(const LibraryEntry& entry) {
  auto written = app::to_json_value(entry);
  if (!written) return std::unexpected(own_failure(qlmid::client_code::internal));
  return Json(std::move(*written));
}

// The key's game: the service's id of a catalog game ("gravewind" stays "gravewind").
std::string key_game_of(const std::string& game_id) {
  return game_modules::resolve_game_adapter_id(game_id).value_or(game_id);
}

fw::CommandDecl list_command() {
  return async_account("library_list", {fw::state<QlmId>("qlmid")},
                       [](Call& call) -> CommandResult {
                         return call.blocking([account = call.state<QlmId>("qlmid")]() -> CommandResult {
                           auto list = game_modules::list_library_games(**account);
                           if (!list) return account_failure(list.error());
                           Json out = Json::array();
                           for (const auto& entry : *list) {
                             auto written = entry_json(entry);
                             if (!written) return written.error();
                             out.push_back(std::move(*written));
                           }
                           return out;
                         });
                       })
      .replies(fw::reply::list(app::shape_of<LibraryEntry>()))
      .fails({});
}

[[nodiscard]] CommandResult add_body(fw::App& app, QlmId& account, LibraryState& library,
                                     const std::string& game, const std::optional<std::string>& choice) {
  const auto before = account->current_account_id();
  const std::string key_game = key_game_of(game);
  if (choice == "new") {
    // Gravewind too: the store panel's switch from "existing" to a new game account asks the
    // same question as Play's ticket, then adds the game with "new" (Play needs such an entry).
    const auto texts = app::new_account_dialog_text(app::current_ui_locale(), game);
    if (!texts) return own_failure(qlmid::client_code::invalid_input);
    // The prompt's own refusal (busy, no window) counts as declined.
    const auto confirmed = app::show_prompt_if_free(app, *texts);
    if (!confirmed || !*confirmed) return own_failure("CORE_GAME_NEW_ACCOUNT_DECLINED");
  }
  auto added = game_modules::add_library_game(*account, game, choice);
  if (!added) return account_failure(added.error());
  const auto after = account->current_account_id();
  if (before && after && *before == *after) {
    library.with_choices([&](LibraryChoices& choices) {
      if (choice == "new" && added->choice == "new") {
        game_modules::remember_new_account_choice(choices, *after, key_game);
      } else if (added->choice == "existing") {
        game_modules::forget_new_account_choice(choices, *after, key_game);
      }
    });
  }
  auto written = entry_json(*added);
  if (!written) return written.error();
  return std::move(*written);
}

fw::CommandDecl add_command() {
  return async_account("library_add",
                       {fw::text("gameId"), fw::opt_text("choice"), fw::state<QlmId>("qlmid"),
                        fw::state<LibraryState>("library")},
                       [](Call& call) -> CommandResult {
                         return call.blocking([&app = call.app(), account = call.state<QlmId>("qlmid"),
                                               library = call.state<LibraryState>("library"),
                                               game = call.text("gameId"),
                                               choice = call.opt_text("choice")]() -> CommandResult {
                           return add_body(app, *account, *library, game, choice);
                         });
                       })
      .replies(app::shape_of<LibraryEntry>())
      .fails({"CORE_GAME_NEW_ACCOUNT_DECLINED"});
}

fw::CommandDecl remove_command() {
  return async_account("library_remove",
                       {fw::text("gameId"), fw::state<QlmId>("qlmid"), fw::state<LibraryState>("library")},
                       [](Call& call) -> CommandResult {
                         return call.blocking([account = call.state<QlmId>("qlmid"),
                                               library = call.state<LibraryState>("library"),
                                               game = call.text("gameId")]() -> CommandResult {
                           const auto before = (*account)->current_account_id();
                           auto removed = game_modules::remove_library_game(**account, game);
                           if (!removed) return account_failure(removed.error());
                           const auto after = (*account)->current_account_id();
                           if (before && after && *before == *after) {
                             library->with_choices([&](LibraryChoices& choices) {
                               game_modules::forget_new_account_choice(choices, *after, key_game_of(game));
                             });
                           }
                           return Json(nullptr);
                         });
                       })
      .replies(fw::reply::null())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> library_commands() { return {list_command(), add_command(), remove_command()}; }

}  // namespace qlm::commands
