#include "updates/runtime_parts.hpp"

#include "app/log_writer.hpp"
#include "play/server_game_sessions.hpp"
#include "launch/process/game_processes.hpp"
#include "overlay/binaries_folder.hpp"
#include "platform/utf8_path.hpp"
#include "updates/content_ledger.hpp"
#include "updates/runtime_checks.hpp"

namespace qlm::updates {

[[nodiscard]] std::expected<platform::SecretText, app::CodedError> runtime_token_request(std::string_view) {
  // The game backend hands out no session token to the launcher yet.
  return std::unexpected(app::CodedError("GRAVEWIND_LAUNCH_UNAVAILABLE"));
}

RuntimeParts default_runtime_parts(fw::App* app) {
  RuntimeParts parts;
  parts.app = app;
  parts.manifest_url = runtime_manifest_url;
  parts.token_request = runtime_token_request;
  parts.clear_official_session = [] { play::note_session_server(std::nullopt); };
  parts.reference_url = runtime_manifest_reference();
  parts.game_running = [] { return launch::any_game_process(); };
  parts.ledger_path = content_ledger_path();
  parts.log_line = [](std::string_view line) { app::append_launcher_log(line); };
  return parts;
}

[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> resolve_game_binaries_dir(
    const servers::ResolvedServer& server) {
  const std::optional<std::string> exe =
      server.game_exe ? std::optional<std::string>(platform::path_utf8(*server.game_exe)) : std::nullopt;
  return overlay::resolve_game_binaries_dir(server.folder_problem, exe);
}

}  // namespace qlm::updates
