// The game-server probes: the selected server's status, official play and the player's policy.
#include "app/app_data_dir.hpp"
#include "app/record_shape.hpp"
#include "commands/server_commands.hpp"
#include "servers/game_server_errors.hpp"
#include "servers/game_server_probes.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;

// Sends a coded error as its text, in the string form the abort answer in probe() also has.
[[nodiscard]] CommandResult fail(const app::CodedError& e) { return std::unexpected(Json(e.text())); }

// Gives the probes one abort answer, CORE_AUTH_TASK_STOPPED. Any command built here has to list
// that code in its fails, whatever its body returns.
fw::CommandDecl probe(std::string_view name, std::vector<fw::Param> params, fw::Body body) {
  return {name, fw::CommandKind::async, std::move(params), std::move(body),
          Json(app::format_coded_error("CORE_AUTH_TASK_STOPPED"))};
}

// Turns an optional server id into the backend to ask. The result has two layers: the outer one is
// an error to answer, while an empty inner optional is a valid result without a backend. Callers
// must test the outer layer before they use the inner one.
[[nodiscard]] std::expected<std::optional<servers::LocalServerBackend>, app::CodedError> resolve(
    const ServerCommandParts& p, const std::optional<std::string>& id) {
  auto folder = app::app_data_dir();
  if (!folder) return std::unexpected(folder.error());
  return servers::resolve_auth_server(*folder, *p.consent, id);
}

// What the status probe refuses with: the target's resolution, the request, what the server
// answers and the abort answer.
std::vector<std::string_view> status_failures() {
  std::vector<std::string_view> codes{
      "CORE_AUTH_CANT_REACH_SERVER",   "CORE_AUTH_CANT_REACH_SERVICE",  "CORE_AUTH_INVALID_RESPONSE",
      "CORE_AUTH_SECURE_CONNECTION",   "CORE_AUTH_TASK_STOPPED",        "CORE_INSTALL_CONFIG_FAILED",
      "CORE_SERVERS_INVALID_ADDRESS",  "CORE_SERVERS_INVALID_ID",       "CORE_SERVERS_NOT_IN_LIST",
      "CORE_SERVERS_OFFICIAL_ADDRESS", "CORE_SERVERS_SELECTED_CHANGED", "CORE_SERVERS_WARNING_FIRST"};
  // Appended when the table is built, so a code added to auth_error_codes() is declared for the
  // status probe without a change to the list above. The result is kept in a variable so both
  // iterators come from the same range.
  const auto answered = servers::auth_error_codes();
  codes.insert(codes.end(), answered.begin(), answered.end());
  return codes;
}

}  // namespace

std::vector<fw::CommandDecl> game_server_commands(ServerCommandParts parts) {
  // One constant copy of the parts is shared by the handlers that need it. They capture the
  // pointer again for the blocking work, which keeps the parts alive while that work runs, even
  // though this function has long returned.
  auto p = std::make_shared<const ServerCommandParts>(std::move(parts));
  std::vector<fw::CommandDecl> t;
  t.push_back(probe("native_get_server_status", {fw::opt_text("serverId")},
                    [p](Call& call) -> CommandResult {
                      // The id is read from the call before the work moves to the pool.
                      return call.blocking([p, id = call.opt_text("serverId")]() -> CommandResult {
                        auto target = resolve(*p, id);
                        if (!target) return fail(target.error());
                        // An empty *target goes on as it is, the same argument
                        // native_official_play passes below.
                        auto status = servers::fetch_server_status(*target);
                        if (!status) return fail(status.error());
                        return record_reply(*status);
                      });
                    })
                  .replies(app::shape_of<servers::NativeServerStatus>())
                  .fails(status_failures()));
  // Takes no server id and captures no parts, since no target has to be resolved.
  t.push_back(probe("native_official_play", {},
                    [](Call& call) -> CommandResult {
                      return call.blocking([]() -> CommandResult {
                        // The official service has no target here, so this never leaves the launcher.
                        auto status = servers::fetch_server_status(std::nullopt);
                        if (!status) return fail(status.error());
                        // A status without official_play is answered with a default
                        // NativeOfficialPlay, so the reply always has the declared record shape
                        // and is never null.
                        return record_reply(status->official_play.value_or(servers::NativeOfficialPlay{}));
                      });
                    })
                  .replies(app::shape_of<servers::NativeOfficialPlay>())
                  .fails({"CORE_AUTH_CANT_REACH_SERVICE", "CORE_AUTH_TASK_STOPPED"}));
  t.push_back(
      probe("native_get_policy", {fw::opt_text("serverId")},
            [p](Call& call) -> CommandResult {
              return call.blocking([p, id = call.opt_text("serverId")]() -> CommandResult {
                auto target = resolve(*p, id);
                if (!target) return fail(target.error());
                // Playing with the network account through the launcher is not open yet.
                return fail(app::CodedError{"GRAVEWIND_LAUNCH_UNAVAILABLE"});
              });
            })
          .replies(fw::reply::unknown())
          .fails({"CORE_AUTH_TASK_STOPPED", "CORE_INSTALL_CONFIG_FAILED", "CORE_SERVERS_INVALID_ADDRESS",
                  "CORE_SERVERS_INVALID_ID", "CORE_SERVERS_NOT_IN_LIST", "CORE_SERVERS_OFFICIAL_ADDRESS",
                  "CORE_SERVERS_SELECTED_CHANGED", "CORE_SERVERS_WARNING_FIRST"}));
  return t;
}

}  // namespace qlm::commands
