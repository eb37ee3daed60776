#include "play/install_status.hpp"

#include "app/path_text.hpp"
#include "install/verify/protected_files.hpp"
#include "install/base/base_install_job.hpp"
#include "install_config/install_config.hpp"
#include "servers/local_server_consent.hpp"

namespace qlm::play {

InstallStatus build_install_status(const servers::ResolvedServer& server, bool warning_accepted, bool located,
                                   std::optional<std::string> exe_path, std::optional<std::string> exe_sha256,
                                   bool repair_required, std::optional<std::string> error) {
  const bool local = server.entry.kind == servers::ServerKind::local;
  InstallStatus s;
  s.located = located;
  s.exe_path = std::move(exe_path);
  s.exe_sha256 = std::move(exe_sha256);
  s.runtime_repair_required = repair_required;
  s.error = std::move(error);
  s.server_id = server.entry.id;
  s.server_kind = server.entry.kind;
  s.server_name = server.entry.name;
  if (local && !warning_accepted) s.play_blocked_reason = std::string(kWarningBeforePlay);
  s.runtime_managed = !local;
  return s;
}

[[nodiscard]] std::expected<InstallStatus, app::CodedError> server_install_status(
    std::optional<std::string_view> id) {
  auto server = servers::server_with_game_exe(id);
  if (!server) return std::unexpected(server.error());
  const bool accepted = servers::local_server_consent().accepted(server->entry.id);
  const auto status = [&](bool located, std::optional<std::string> exe, std::optional<std::string> sha,
                          bool repair, std::optional<std::string> error) {
    return build_install_status(*server, accepted, located, std::move(exe), std::move(sha), repair,
                                std::move(error));
  };
  if (server->folder_problem)
    return status(true, server->entry.game_exe_path, std::nullopt, false, server->folder_problem->text());

  std::error_code regular_ec;
  if (!server->game_exe || !std::filesystem::is_regular_file(*server->game_exe, regular_ec))
    return status(false, std::nullopt, std::nullopt, false, std::nullopt);

  const bool installing = install::base_install_running();
  const auto& exe = *server->game_exe;
  const std::string exe_text = app::path_text(exe);
  if (!exe.has_parent_path() || exe.parent_path() == exe)
    return status(true, exe_text, std::nullopt, false, std::string("CORE_LAUNCH_INVALID_INSTALL_PATH"));
  // The base install writes the folder now: its files are not judged half-written.
  if (installing) return status(true, exe_text, std::nullopt, false, std::nullopt);
  if (server->entry.kind != servers::ServerKind::local)
    if (auto runtime = install::check_runtime_binaries(exe.parent_path()); !runtime)
      return status(true, exe_text, std::nullopt, true, runtime.error().text());
  auto digest = install::verify_protected_file(exe, true);
  if (!digest) return status(true, exe_text, std::nullopt, false, digest.error().text());
  return status(true, exe_text, *digest, false, std::nullopt);
}

std::optional<app::CodedError> selected_local_copy_problem() {
  auto server = servers::server_with_game_exe(std::nullopt);
  if (!server || server->entry.kind != servers::ServerKind::local) return std::nullopt;
  if (server->folder_problem) return server->folder_problem;
  std::error_code ec;
  if (!server->game_exe || !std::filesystem::is_regular_file(*server->game_exe, ec))
    return app::CodedError("CORE_INSTALL_EXE_NOT_FOUND",
                           {{"exe", std::string(install_config::kGameExeName)}});
  return std::nullopt;
}

}  // namespace qlm::play
