#include "commands/play_commands.hpp"

#include "launch/play/game_states.hpp"
#include "launch/play/launch_driver.hpp"
#include "launch/play/play_flow.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;

fw::CommandDecl game_play() {
  return {"game_play", fw::CommandKind::async, {fw::text("gameId")}, [](Call& call) -> CommandResult {
            auto played = launch::run_play_flow(call.app(), call.text("gameId"));
            if (!played) return std::unexpected(Json(played.error()));
            return Json(nullptr);
          },
          Json(std::string(launch::kSecureLaunchTask))};
}

fw::CommandDecl game_states() {
  return {"game_states", fw::CommandKind::async, {}, [](Call& call) -> CommandResult {
            return launch::serialize_game_states_result(launch::game_state_of(call.app()));
          }};
}

fw::CommandDecl game_adapters_status() {
  return {"game_adapters_status", fw::CommandKind::sync, {},
          [](Call&) -> CommandResult { return launch::adapter_status_list(); }};
}

}  // namespace

std::vector<fw::CommandDecl> play_commands() { return {game_play(), game_states(), game_adapters_status()}; }

}  // namespace qlm::commands
