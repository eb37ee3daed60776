#include "commands/launch_commands.hpp"

#include "launch/process/game_processes.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;

constexpr std::string_view kLaunchUnavailable = "GRAVEWIND_LAUNCH_UNAVAILABLE";

fw::CommandDecl is_game_running() {
  return {"is_game_running", fw::CommandKind::async, {}, [](Call& call) -> CommandResult {
            return call.blocking([]() -> CommandResult {
              auto running = launch::is_game_process_running();
              if (!running) return std::unexpected(Json(running.error()));
              return Json(*running);
            });
          },
          Json("CORE_LAUNCH_STATUS_TASK")};
}

// The direct start is not offered in this release: the argument is read (a missing or wrong one
// fails as any argument does), then the command refuses without taking the gate, making a
// session folder or writing a line.
fw::CommandDecl secure_launch() {
  return {"secure_launch", fw::CommandKind::async, {fw::text("expectedChannel")}, [](Call& call) -> CommandResult {
            (void)call.text("expectedChannel");
            return std::unexpected(Json(std::string(kLaunchUnavailable)));
          },
          Json("CORE_LAUNCH_SECURE_LAUNCH_TASK")};
}

}  // namespace

std::vector<fw::CommandDecl> launch_commands() { return {secure_launch(), is_game_running()}; }

}  // namespace qlm::commands
