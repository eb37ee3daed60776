#include "commands/play_commands.hpp"

#include "app/record_shape.hpp"

#include "commands/social_commands.hpp"
#include "game_modules/modules_state.hpp"
#include "game_modules/social_state.hpp"
#include "overlay/update_view.hpp"
#include "play/game_states.hpp"
#include "play/launch_driver.hpp"
#include "play/party_invite_play.hpp"
#include "play/play_flow.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
namespace r = fw::reply;

fw::CommandDecl game_play() {
  return fw::CommandDecl{"game_play",
                         fw::CommandKind::async,
                         {fw::text("gameId")},
                         [](Call& call) -> CommandResult {
                           auto played = play::run_play_flow(call.app(), call.text("gameId"));
                           if (!played) return std::unexpected(Json(played.error()));
                           return Json(nullptr);
                         },
                         Json(std::string(play::kSecureLaunchTask))}
      .replies(r::null());
}

fw::CommandDecl game_states() {
  // The update state is declared, not read from the application: the task may outlive it.
  return fw::CommandDecl{"game_states",
                         fw::CommandKind::async,
                         {fw::opt_state<overlay::UpdateState>("update")},
                         [](Call& call) -> CommandResult {
                           return play::serialize_game_states_result(play::game_state_of(
                               call.app().link(), call.state<overlay::UpdateState>("update")));
                         }}
      .replies(r::list(r::record({{"gameId", r::text()},
                                  {"installed", r::boolean()},
                                  {"running", r::boolean()},
                                  r::opt("update", app::shape_of<overlay::GameUpdateView>())})));
}

fw::CommandDecl game_adapters_status() {
  return fw::CommandDecl{"game_adapters_status",
                         fw::CommandKind::sync,
                         {},
                         [](Call&) -> CommandResult { return play::adapter_status_list(); }}
      .replies(r::list(r::record({{"gameId", r::text()}, {"enabled", r::boolean()}})));
}

// The acceptance answers the social action's value or error record; the game start that may
// follow only reports into the answer's "launch".
fw::CommandDecl accept_party_invite() {
  return fw::CommandDecl{"native_social_accept_party_invite",
                         fw::CommandKind::async,
                         {fw::text("inviteId"), fw::state<game_modules::ModulesState>("modules"),
                          fw::state<game_modules::SocialState>("social")},
                         [](Call& call) -> CommandResult {
                           auto accepted = social_action_command(
                               call, game_modules::SocialOperation::of(
                                         game_modules::SocialOp::acceptPartyInvite, call.text("inviteId")));
                           if (!accepted) return accepted;
                           Json answer = std::move(*accepted);
                           Json stage = play::party_invite_launch(call.app(), answer);
                           answer["launch"] = std::move(stage);
                           return answer;
                         },
                         game_modules::serialize_social_error(game_modules::social_error("UNKNOWN", 0))}
      .replies(r::unknown());
}

}  // namespace

std::vector<fw::CommandDecl> play_commands() {
  return {game_play(), game_states(), game_adapters_status(), accept_party_invite()};
}

}  // namespace qlm::commands
