/*
 * Builds the declarations of the social commands and the two steps they share. A list read or an
 * action takes its arguments from the call on arrival, then hands the blocking pool a task that
 * holds the `modules` and `social` states, builds a context from them and runs the game_modules
 * body. What the body gives back goes through social_command_answer, which turns an error into a
 * rejected call. The command for hidden operations is synchronous and reads the social state
 * directly.
 */
#include "commands/social_commands.hpp"

#include "framework/app.hpp"
#include "game_modules/modules_state.hpp"
#include "game_modules/social_calls.hpp"
#include "game_modules/social_state.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
using game_modules::ModulesState;
using game_modules::SocialListKind;
using game_modules::SocialOp;
using game_modules::SocialOperation;
using game_modules::SocialState;

// The fallback of the asynchronous declarations below. It has the shape of a real social error, so
// a reader of errors can treat both alike.
Json unknown_record() {
  return game_modules::serialize_social_error(game_modules::social_error("UNKNOWN", 0));
}

// Called inside the blocking task, so the bases and the session are those current when the work
// runs, not when the command arrived. The task must keep both states alive while the context is in
// use.
game_modules::SocialContext context_of(ModulesState& modules, SocialState& social) {
  return {modules.bases(), social.session(), social, {}};
}

// The window labelled "main" exists and reports itself not visible.
bool main_window_hidden(fw::App& app) {
  // With no window of that label the answer is false, so a list read goes ahead; it is refused
  // when the window is there and hidden.
  const auto window = app.window("main");
  return window && !window->state().visible;
}

// `kind` is fixed when the command is declared, while `forced` comes with each call and goes to
// the body unchanged. A forced read is still refused while the window is hidden, because that
// check comes first.
fw::CommandDecl list_command(std::string_view name, SocialListKind kind) {
  return fw::CommandDecl{
      name,
      fw::CommandKind::async,
      {fw::flag("forced"), fw::state<ModulesState>("modules"), fw::state<SocialState>("social")},
      [kind](Call& call) -> CommandResult {
        // The interface keeps polling while the window is hidden; those polls stay home.
        if (main_window_hidden(call.app())) {
          return std::unexpected(
              game_modules::serialize_social_error(game_modules::social_error("SOCIAL_WINDOW_HIDDEN", 0)));
        }
        return call.blocking([modules = call.state<ModulesState>("modules"),
                              social = call.state<SocialState>("social"), kind,
                              forced = call.flag("forced")]() -> CommandResult {
          return social_command_answer(
              game_modules::social_list_body(context_of(*modules, *social), kind, forced));
        });
      },
      unknown_record()}
      .replies(fw::reply::unknown())
      .fails({});
}

// The closure keeps `argument` as a view and uses it again on every call, so it must name text
// that lives as long as the declaration; the callers below pass string literals.
fw::CommandDecl action_command(std::string_view name, std::string_view argument, SocialOp op) {
  return fw::CommandDecl{
      name,
      fw::CommandKind::async,
      {fw::text(argument), fw::state<ModulesState>("modules"), fw::state<SocialState>("social")},
      [argument, op](Call& call) -> CommandResult {
        return social_action_command(call, SocialOperation::of(op, call.text(argument)));
      },
      unknown_record()}
      .replies(fw::reply::unknown())
      .fails({});
}

fw::CommandDecl send_friend_request_command() {
  return fw::CommandDecl{
      "native_social_send_friend_request",
      fw::CommandKind::async,
      {fw::text("displayName"), fw::state<ModulesState>("modules"), fw::state<SocialState>("social")},
      [](Call& call) -> CommandResult {
        auto name = game_modules::normalize_display_name(call.text("displayName"));
        // The name is normalized before anything is queued, so a rejected one answers
        // INVALID_ARGUMENT with status 0 without reaching the pool. The operation carries the
        // normalized form, not the text as typed.
        if (!name) {
          return std::unexpected(
              game_modules::serialize_social_error(game_modules::social_error("INVALID_ARGUMENT", 0)));
        }
        return social_action_command(call,
                                     SocialOperation::of(SocialOp::sendFriendRequest, std::move(*name)));
      },
      unknown_record()}
      .replies(fw::reply::unknown())
      .fails({});
}

fw::CommandDecl presence_command() {
  return fw::CommandDecl{
      "native_social_set_presence_hidden",
      fw::CommandKind::async,
      {fw::flag("hidden"), fw::state<ModulesState>("modules"), fw::state<SocialState>("social")},
      [](Call& call) -> CommandResult {
        return social_action_command(call, SocialOperation::presence(call.flag("hidden")));
      },
      unknown_record()}
      .replies(fw::reply::unknown())
      .fails({});
}

fw::CommandDecl hidden_command() {
  return fw::CommandDecl{"native_social_hidden",
                         fw::CommandKind::sync,
                         {fw::state<SocialState>("social")},
                         [](Call& call) -> CommandResult {
                           // Starts as an array so that no hidden operations gives [] rather than
                           // null, in keeping with the declared list reply.
                           Json names = Json::array();
                           for (auto& name : call.state<SocialState>("social")->hidden_operation_names())
                             names.push_back(std::move(name));
                           return names;
                         }}
      .replies(fw::reply::list(fw::reply::text()))
      .fails({});
}

}  // namespace

[[nodiscard]] CommandResult social_command_answer(
    const std::expected<fw::Json, game_modules::SocialError>& result) {
  if (!result) return std::unexpected(game_modules::serialize_social_error(result.error()));
  return *result;
}

[[nodiscard]] CommandResult social_action_command(Call& call, SocialOperation operation) {
  // The states are captured as shared handles and the operation is moved in, so the task needs
  // nothing more from the call.
  return call.blocking([modules = call.state<ModulesState>("modules"),
                        social = call.state<SocialState>("social"),
                        operation = std::move(operation)]() -> CommandResult {
    return social_command_answer(game_modules::social_action_body(context_of(*modules, *social), operation));
  });
}

std::vector<fw::CommandDecl> social_commands() {
  return {
      list_command("native_social_friends", SocialListKind::friends),
      list_command("native_social_requests", SocialListKind::requests),
      list_command("native_social_blocks", SocialListKind::blocks),
      list_command("native_social_settings", SocialListKind::settings),
      list_command("native_social_invites", SocialListKind::invites),
      send_friend_request_command(),
      action_command("native_social_accept_friend_request", "playerId", SocialOp::acceptFriendRequest),
      action_command("native_social_delete_friend_request", "playerId", SocialOp::deleteFriendRequest),
      action_command("native_social_remove_friend", "playerId", SocialOp::removeFriend),
      action_command("native_social_block", "playerId", SocialOp::blockPlayer),
      action_command("native_social_unblock", "playerId", SocialOp::unblockPlayer),
      presence_command(),
      action_command("native_social_send_party_invite", "playerId", SocialOp::sendPartyInvite),
      action_command("native_social_decline_party_invite", "inviteId", SocialOp::declinePartyInvite),
      action_command("native_social_cancel_party_invite", "inviteId", SocialOp::cancelPartyInvite),
      hidden_command(),
  };
}

}  // namespace qlm::commands
