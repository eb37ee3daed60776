#include "commands/launch_commands.hpp"

#include "play/direct/direct_launch.hpp"
#include "launch/process/game_processes.hpp"
#include "updates/runtime_play.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;

constexpr std::string_view kLaunchUnavailable = "GRAVEWIND_LAUNCH_UNAVAILABLE";
// The network's game backends hand the launcher no game sessions yet.
constexpr bool kDirectLaunchOffered = false;

fw::CommandDecl is_game_running() {
  return fw::CommandDecl{"is_game_running",
                         fw::CommandKind::async,
                         {},
                         [](Call& call) -> CommandResult {
                           return call.blocking([]() -> CommandResult {
                             auto running = launch::is_game_process_running();
                             if (!running) return std::unexpected(Json(running.error().text()));
                             return Json(*running);
                           });
                         },
                         Json("CORE_LAUNCH_STATUS_TASK")}
      .replies(fw::reply::boolean())
      .fails({"CORE_LAUNCH_PROCESS_CHECK", "CORE_LAUNCH_STATUS_TASK"});
}

// The direct start is not offered in this release: the argument is read (a missing or wrong one
// fails as any argument does), then the command refuses without taking the gate, making a
// session folder or writing a line. Behind the refusal stands the whole start.
fw::CommandDecl secure_launch() {
  return fw::CommandDecl{"secure_launch",
                         fw::CommandKind::async,
                         {fw::text("expectedChannel")},
                         [](Call& call) -> CommandResult {
                           const std::string channel = call.text("expectedChannel");
                           if (!kDirectLaunchOffered)
                             return std::unexpected(Json(std::string(kLaunchUnavailable)));
                           return call.blocking([app = &call.app(), channel]() -> CommandResult {
                             auto started =
                                 play::secure_launch_body(channel, launcher_direct_launch_parts(app));
                             if (!started) return std::unexpected(Json(started.error().text()));
                             return Json(nullptr);
                           });
                         },
                         Json("CORE_LAUNCH_SECURE_LAUNCH_TASK")}
      .replies(fw::reply::null())
      .fails({"CORE_LAUNCH_SECURE_LAUNCH_TASK"});
}

}  // namespace

play::DirectLaunchParts launcher_direct_launch_parts(fw::App* app) {
  auto parts = play::default_direct_launch_parts(app);
  updates::fill_runtime_launch_parts(parts, app);
  return parts;
}

std::vector<fw::CommandDecl> launch_commands() { return {secure_launch(), is_game_running()}; }

}  // namespace qlm::commands
