/*
 * Builds the status of one server in steps from cheap to costly, returning as soon as a step
 * settles the answer. The server is resolved first, then its executable is located, then the
 * runtime files are checked and last the executable is hashed. Problems with the files are put
 * into the status as error text, not returned as a failure.
 */
#include "install/install_status.hpp"

#include "app/path_text.hpp"
#include "install/base/base_install_job.hpp"
#include "install/verify/protected_files.hpp"
#include "servers/server_resolution.hpp"

namespace qlm::install {

std::expected<InstallStatus, app::CodedError> server_install_status(const std::filesystem::path& data_dir,
                                                                    std::optional<std::string_view> server_id,
                                                                    const servers::LocalServerConsent& consent) {
  auto resolved = servers::server_with_game_exe_in(data_dir, server_id);
  if (!resolved) return std::unexpected(resolved.error());
  const auto& entry = resolved->entry;
  const bool local = entry.kind == servers::ServerKind::local;
  InstallStatus s;
  s.server_id = entry.id;
  s.server_kind = entry.kind;
  s.server_name = entry.name;
  s.runtime_managed = !local;
  // Set before the early returns below, so each of them carries the warning too.
  if (local && !consent.accepted(entry.id)) s.play_blocked_reason = "CORE_SERVERS_WARNING_BEFORE_PLAY";

  // A folder problem still counts as located and shows the path as the server entry holds it, so
  // the player can see which folder is meant.
  if (resolved->folder_problem) {
    s.located = true;
    s.exe_path = entry.game_exe_path;
    s.error = resolved->folder_problem;
    return s;
  }
  std::error_code ec;
  // No executable is no error: located stays false and error stays empty.
  if (!resolved->game_exe || !std::filesystem::is_regular_file(*resolved->game_exe, ec)) return s;
  const auto& exe = *resolved->game_exe;
  s.located = true;
  s.exe_path = app::path_text(exe);
  if (!exe.has_parent_path() || exe.parent_path() == exe) {
    s.error = app::format_coded_error("CORE_LAUNCH_INVALID_INSTALL_PATH");
    return s;
  }
  // The base install writes the folder: its files are not judged meanwhile.
  if (base_install_running()) return s;
  // The runtime files of a local server are not managed here, so they are not checked.
  if (!local) {
    if (auto runtime = check_runtime_binaries(exe.parent_path()); !runtime) {
      s.runtime_repair_required = true;
      s.error = runtime.error().text;
      return s;
    }
  }
  // The cache is allowed, so repeated status calls read the whole executable again only when its
  // identity has changed or its entry is gone.
  auto sha = verify_protected_file(exe, true);
  if (sha) s.exe_sha256 = *sha;
  else s.error = sha.error().text;
  return s;
}

}  // namespace qlm::install
