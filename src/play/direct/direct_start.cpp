#include "play/direct/direct_start.hpp"

#include "install/game_files/game_files_check.hpp"
#include "install/game_files/managed_flags.hpp"
#include "launch/codes/launch_codes.hpp"
#include "launch/logs/session_logs.hpp"
#include "launch/process/game_processes.hpp"
#include "launch/process/game_start.hpp"
#include "platform/utf8_path.hpp"
#include "play/direct/play_trusted_files.hpp"
#include "qlmid/server_session_epochs.hpp"
#include "servers/realm_presence.hpp"

namespace qlm::play {

void DirectStart::log(std::string_view text) const {
  (void)launch::append_session_log(p_.session_folder, text);
}

std::expected<void, app::CodedError> DirectStart::run() {
  auto install = check_install();
  if (!install) return std::unexpected(install.error());
  auto held = hold_protected_files(*install);
  if (!held) return direct_fail(held.error());
  auto policy = ask_backend_access();
  if (!policy) return direct_fail(policy.error());
  if (auto files = check_game_files(*install); !files) return direct_fail(files.error());
  // The token step's answer is named by the account only, never by its token.
  log("play requested for account " + token_->account_id);
  apply_managed_flags(*install, *policy);
  auto status = read_backend_status();
  if (!status) return direct_fail(status.error());
  auto profile = diagnostics_profile(*policy);
  if (!profile) return direct_fail(profile.error());
  auto release = runtime_release();
  if (!release) return direct_fail(release.error());
  auto session = request_game_session(*status, held->exe_sha256, *release, *install);
  if (!session) return direct_fail(session.error());
  if (auto started = start_game(*install, *held, std::move(*session), *release, *profile); !started)
    return direct_fail(started.error());
  return {};
}

// The session still current, the server's folder sound, its executable and runtime libraries in
// place and no game running.
std::expected<DirectStart::Install, app::CodedError> DirectStart::check_install() const {
  const auto& server = p_.server;
  if (qlmid::server_session_epoch(p_.server_id) != p_.epoch) return direct_fail("CORE_AUTH_SESSION_CHANGED");
  if (server.folder_problem) return direct_fail(*server.folder_problem);
  if (!server.game_exe) return direct_fail("CORE_REALM_LOCATE_GAME");
  const auto exe = *server.game_exe;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(exe, ec)) return direct_fail("CORE_LAUNCH_INSTALL_MISSING_LOCATE");
  if (!exe.has_parent_path()) return direct_fail("CORE_LAUNCH_INVALID_INSTALL_PATH");
  const auto folder = exe.parent_path();
  if (auto binaries = install::check_runtime_binaries(folder); !binaries)
    return direct_fail(binaries.error());
  auto running = launch::is_game_process_running();
  if (!running) return direct_fail(running.error());
  if (*running) return direct_fail("CORE_LAUNCH_ALREADY_RUNNING");
  return Install{exe, folder};
}

// The executable and both libraries stay open, as they were hashed, until the game has started.
std::expected<DirectStart::HeldFiles, app::CodedError> DirectStart::hold_protected_files(
    const Install& install) const {
  HeldFiles held;
  auto exe_held = install::verify_and_hold_protected_file(install.exe);
  if (!exe_held) return direct_fail(exe_held.error());
  held.exe_sha256 = exe_held->sha256;
  held.files.push_back(std::move(*exe_held));
  for (std::string_view name : install::kProtectedBinaries) {
    auto checked = install::verify_and_hold_protected_file(install.folder / platform::utf8_path(name));
    if (!checked) return direct_fail(checked.error());
    held.files.push_back(std::move(*checked));
  }
  return held;
}

// Game-file trust is the official and realm servers' rule; a local server keeps its own files.
std::expected<void, app::CodedError> DirectStart::check_game_files(const Install& install) const {
  if (p_.server.entry.kind == servers::ServerKind::local) return {};
  const auto trusted = play_trusted_files(
      p_.runtime, parts_.applied_overlay ? parts_.applied_overlay(install.folder) : std::nullopt);
  const auto began = DirectClock::now();
  auto report = install::count_untrusted_game_files(install.folder, trusted);
  if (!report) {
    log("play refused: " + std::string(launch::classify_launch_code(report.error().code())));
    return direct_fail(report.error());
  }
  log("game files verified (play): " + std::to_string(report->files) + " files, " +
      std::to_string(report->hashed) + " hashed (" + std::to_string(report->bytes / 1'000'000) + " MB) in " +
      elapsed_ms(began) + " ms");
  return {};
}

// The policy's managed features are the official and realm servers' rule: a local server's game
// runs with none.
void DirectStart::apply_managed_flags(const Install& install, const servers::NativePolicy& policy) const {
  const bool local = p_.server.entry.kind == servers::ServerKind::local;
  const std::vector<std::string> features = local ? std::vector<std::string>{} : policy.managed_feature_ids;
  if (auto flags = install::apply_managed_flags(install.folder, features); !flags)
    log("flag reconcile failed: " + std::string(launch::classify_launch_code(flags.error().code())));
}

// The policy's diagnostics profile (production for a local server).
std::expected<std::string, app::CodedError> DirectStart::diagnostics_profile(
    const servers::NativePolicy& policy) const {
  if (p_.server.entry.kind == servers::ServerKind::local) return std::string("production");
  if (policy.diagnostics_profile == "PRODUCTION") return std::string("production");
  if (policy.diagnostics_profile == "DEVELOPMENT") return std::string("development");
  return direct_fail("CORE_LAUNCH_DIAGNOSTICS_POLICY");
}

// The session record, then the game started from its held executable, the session epoch checked
// once more under its lock.
std::expected<void, app::CodedError> DirectStart::start_game(const Install& install, HeldFiles& held,
                                                             qlmid::GameSessionResponse session,
                                                             const RuntimeRelease& release,
                                                             const std::string& profile) {
  launch::LaunchSessionRecord record{
      p_.session_id,        launch::utc_timestamp_now(),         token_->account_id,
      token_->display_name, platform::path_utf8(install.exe),    release.channel,
      p_.server_id,         platform::path_utf8(install.folder), std::nullopt,
      std::nullopt};
  (void)launch::write_session_record(p_.session_folder, record);

  launch::GameStartRequest start;
  start.app = parts_.app;
  start.game_exe = install.exe;
  start.verified_exe_fd = held.files.front().fd.get();
  start.exchange_code = std::move(session.exchange_code);
  start.account_id = token_->account_id;
  start.display_name = token_->display_name;
  start.environment = {profile, p_.server_id,
                       p_.realm ? std::optional<std::string>(p_.realm->backend_url) : std::nullopt,
                       std::move(session.eos_voice)};
  start.session_folder = p_.session_folder;
  start.record = std::move(record);
  start.mitigations = parts_.mitigations;
  // The libraries load by name once the game runs (the executable runs from its held file): each
  // library's name must still lead to its held file.
  start.before_resume = [&held]() -> std::expected<void, app::CodedError> {
    for (std::size_t i = 1; i < held.files.size(); ++i)
      if (auto same = install::held_file_still_named(held.files[i]); !same)
        return std::unexpected(same.error());
    return {};
  };
  {
    auto guard = qlmid::lock_server_session_epochs(p_.server_id);
    if (auto same = qlmid::check_session_epoch_unchanged(p_.epoch, qlmid::epoch_table_get(guard)); !same)
      return direct_fail(same.error());
  }
  if (auto started = launch::start_game_process(std::move(start)); !started) return started;
  held.files.clear();  // the game runs: what it loaded is what was hashed
  if (p_.realm) servers::start_realm_presence(p_.realm->realm_name);
  return {};
}

}  // namespace qlm::play
