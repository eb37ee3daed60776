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
                           if (!played) return std::unexpected(Json(played.error().text()));
                           return Json(nullptr);
                         },
                         Json(std::string(play::kSecureLaunchTask))}
      .replies(r::null())
      .fails({"CORE_GAME_ADAPTER_CHANGED",
              "CORE_GAME_ADAPTER_INVALID",
              "CORE_GAME_CONSENT_REQUIRED",
              "CORE_GAME_DLSS_UNAVAILABLE",
              "CORE_GAME_EMAIL_UNVERIFIED",
              "CORE_GAME_FILES_OVERLAY_CHANGED",
              "CORE_GAME_FILE_BLOCKED",
              "CORE_GAME_FILE_IN_USE",
              "CORE_GAME_FILE_MISSING",
              "CORE_GAME_FILE_NOT_LOCAL",
              "CORE_GAME_FILE_NOT_PLAIN",
              "CORE_GAME_FILE_OTHER_PATH",
              "CORE_GAME_GRAVEWIND_FOLDER_FIXED",
              "CORE_GAME_GRAVEWIND_FOLDER_UNSAFE",
              "CORE_GAME_GRAVEWIND_STARTER_MISSING",
              "CORE_GAME_GRAVEWIND_STARTER_OUTDATED",
              "CORE_GAME_GRAVEWIND_STARTER_UNAVAILABLE",
              "CORE_GAME_INSTALL_WAIT_PLAY",
              "CORE_GAME_LAUNCH_DISABLED",
              "CORE_GAME_LINK_EXISTING_CHOSEN",
              "CORE_GAME_LINK_REQUIRED",
              "CORE_GAME_MAINTENANCE",
              "CORE_GAME_NEW_ACCOUNT_DECLINED",
              "CORE_GAME_SESSION_EXPIRED",
              "CORE_GAME_TICKET_NETWORK",
              "CORE_GAME_TICKET_RATE_LIMITED",
              "CORE_GAME_TICKET_REFUSED",
              "CORE_GAME_UNAVAILABLE",
              "CORE_GAME_UPDATE_FAILED",
              "CORE_GAME_UPDATING",
              "CORE_INSTALL_CONFIG_FAILED",
              "CORE_INSTALL_EXE_NOT_FOUND",
              "CORE_INSTALL_FOLDER_IS_OFFICIAL",
              "CORE_INSTALL_PICKER_FAILED",
              "CORE_INSTALL_SAVED_FILE_NOT_EXE",
              "CORE_LAUNCH_ALREADY_PREPARING",
              "CORE_LAUNCH_ALREADY_RUNNING",
              "CORE_LAUNCH_LAUNCHER_CLOSING",
              "CORE_LAUNCH_RESUME_FAILED",
              "CORE_LAUNCH_SECURE_LAUNCH_TASK",
              "CORE_LAUNCH_START_FAILED",
              "CORE_LAUNCH_UPDATE_INSTALLING",
              "CORE_PROTECT_BIND",
              "CORE_PROTECT_CREATE_JOB",
              "CORE_PROTECT_INVALID_GAME",
              "CORE_REALM_PROMPT_BUSY",
              "CORE_SERVERS_NOT_IN_LIST"});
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
                                  r::opt("update", app::shape_of<overlay::GameUpdateView>())})))
      .fails({});
}

fw::CommandDecl game_adapters_status() {
  return fw::CommandDecl{"game_adapters_status",
                         fw::CommandKind::sync,
                         {},
                         [](Call&) -> CommandResult { return play::adapter_status_list(); }}
      .replies(r::list(r::record({{"gameId", r::text()}, {"enabled", r::boolean()}})))
      .fails({});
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
      .replies(r::unknown())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> play_commands() {
  return {game_play(), game_states(), game_adapters_status(), accept_party_invite()};
}

}  // namespace qlm::commands
