#include "commands/play_commands.hpp"

#include "commands/social_commands.hpp"
#include "game_modules/modules_state.hpp"
#include "game_modules/social_state.hpp"
#include "play/game_states.hpp"
#include "play/launch_driver.hpp"
#include "play/party_invite_play.hpp"
#include "play/play_flow.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;

fw::CommandDecl game_play() {
  return {"game_play",
          fw::CommandKind::async,
          {fw::text("gameId")},
          [](Call& call) -> CommandResult {
            auto played = play::run_play_flow(call.app(), call.text("gameId"));
            if (!played) return std::unexpected(Json(played.error()));
            return Json(nullptr);
          },
          Json(std::string(play::kSecureLaunchTask))};
}

fw::CommandDecl game_states() {
  // The update state is declared, not read from the application: the task may outlive it.
  return {"game_states",
          fw::CommandKind::async,
          {fw::opt_state<overlay::UpdateState>("update")},
          [](Call& call) -> CommandResult {
            return play::serialize_game_states_result(
                play::game_state_of(call.state<overlay::UpdateState>("update")));
          }};
}

fw::CommandDecl game_adapters_status() {
  return {"game_adapters_status", fw::CommandKind::sync, {}, [](Call&) -> CommandResult {
            return play::adapter_status_list();
          }};
}

// The acceptance answers the social action's value or error record; the game start that may
// follow only reports into the answer's "launch".
fw::CommandDecl accept_party_invite() {
  return {"native_social_accept_party_invite",
          fw::CommandKind::async,
          {fw::text("inviteId"), fw::state<game_modules::ModulesState>("modules"),
           fw::state<game_modules::SocialState>("social")},
          [](Call& call) -> CommandResult {
            auto accepted = social_action_command(
                call, game_modules::SocialOperation::of(game_modules::SocialOp::acceptPartyInvite,
                                                        call.text("inviteId")));
            if (!accepted) return accepted;
            Json answer = std::move(*accepted);
            Json stage = play::party_invite_launch(call.app(), answer);
            answer["launch"] = std::move(stage);
            return answer;
          },
          game_modules::serialize_social_error(game_modules::social_error("UNKNOWN", 0))};
}

}  // namespace

std::vector<fw::CommandDecl> play_commands() {
  return {game_play(), game_states(), game_adapters_status(), accept_party_invite()};
}

}  // namespace qlm::commands
