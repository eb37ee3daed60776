#include "play/direct/direct_launch.hpp"

#include "app/launch_flags.hpp"
#include "install/base/base_install_job.hpp"
#include "launch/codes/launch_codes.hpp"
#include "launch/logs/session_logs.hpp"
#include "platform/utf8_path.hpp"
#include "play/direct/direct_start.hpp"
#include "play/direct/play_trusted_files.hpp"
#include "qlmid/server_session_epochs.hpp"
#include "servers/change_gate.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/server_address.hpp"

namespace qlm::play {
namespace {

// A realm's backend, refused when the address is not in its normal form or is the official one.
[[nodiscard]] std::expected<std::optional<RealmTarget>, app::CodedError> realm_backend_of_entry(
    const servers::ServerEntry& entry) {
  if (entry.kind != servers::ServerKind::ashveil_realm) return std::nullopt;
  if (entry.id.empty() || entry.id == servers::kOfficialId) return direct_fail("CORE_SERVERS_INVALID_ID");
  if (!entry.backend_url) return direct_fail("CORE_SERVERS_INVALID_ADDRESS");
  auto normal = servers::normalize_server_address(*entry.backend_url);
  if (!normal) return direct_fail("CORE_SERVERS_INVALID_ADDRESS");
  if (servers::is_official_address(*normal)) return direct_fail("CORE_SERVERS_OFFICIAL_ADDRESS");
  return RealmTarget{entry.id, entry.realm_name.value_or(entry.name), *normal};
}

std::string_view kind_name(servers::ServerKind kind) {
  switch (kind) {
    case servers::ServerKind::official:
      return "official";
    case servers::ServerKind::ashveil_realm:
      return "ashveil_realm";
    case servers::ServerKind::local:
      return "local";
  }
  return "official";
}

}  // namespace

[[nodiscard]] std::expected<GameBackendToken, app::CodedError> issue_game_backend_token(std::string_view) {
  return std::unexpected(app::CodedError(kLaunchUnavailable));
}

DirectLaunchParts default_direct_launch_parts(fw::App* app) {
  DirectLaunchParts parts;
  parts.app = app;
  parts.active_server = [] { return servers::active_server(); };
  parts.local_warning_accepted = [](std::string_view id) {
    return servers::local_server_consent().accepted(id);
  };
  parts.base_install_running = [] { return install::base_install_running(); };
  if (app)
    parts.applied_overlay = [app](const std::filesystem::path& binaries) {
      return applied_overlay_of(*app, binaries);
    };
  return parts;
}

[[nodiscard]] std::expected<void, app::CodedError> launch_game_secure(std::string_view expected_channel,
                                                                      const DirectLaunchParts& parts) {
  if (app::launcher_update_installing().load()) return direct_fail("CORE_LAUNCH_UPDATE_INSTALLING");
  auto permit = servers::change_gate().try_acquire();
  if (!permit) return direct_fail("CORE_LAUNCH_ALREADY_PREPARING");
  if (app::launcher_update_installing().load()) return direct_fail("CORE_LAUNCH_UPDATE_INSTALLING");
  if (parts.base_install_running && parts.base_install_running())
    return direct_fail("CORE_GAME_INSTALL_WAIT_PLAY");

  Prepared p;
  p.expected_channel = std::string(expected_channel);
  p.server = parts.active_server ? parts.active_server() : servers::active_server();
  auto realm = realm_backend_of_entry(p.server.entry);
  if (!realm) return direct_fail(realm.error());
  p.realm = std::move(*realm);
  const auto& entry = p.server.entry;
  if (entry.kind == servers::ServerKind::local &&
      !(parts.local_warning_accepted && parts.local_warning_accepted(entry.id)))
    return direct_fail("CORE_SERVERS_WARNING_FIRST");
  if (entry.kind == servers::ServerKind::ashveil_realm && !entry.host_public_key)
    return direct_fail("REALM_HOST_KEY_REQUIRED");
  // The id of epochs, the session record and the game's environment: the realm's or local
  // server's own, else the official server's.
  p.server_id =
      p.realm ? p.realm->realm_id
              : (entry.kind == servers::ServerKind::local ? entry.id : std::string(servers::kOfficialId));
  p.epoch = qlmid::server_session_epoch(p.server_id);

  p.session_id = launch::new_session_log_folder();
  std::size_t removed = 0;
  if (auto root = launch::session_logs_root()) removed = launch::prune_session_folders(*root);
  auto folder = launch::create_session_log_folder(p.session_id);
  if (!folder) return direct_fail(folder.error());
  p.session_folder = *folder;
  const std::optional<std::string> install_text =
      p.server.game_exe ? std::optional<std::string>(platform::path_utf8(p.server.game_exe->parent_path()))
                        : std::nullopt;
  (void)launch::write_session_metadata(p.session_folder, p.session_id, p.server_id, install_text);
  const auto log = [&](std::string_view text) { (void)launch::append_session_log(p.session_folder, text); };
  if (removed > 0) log("removed " + std::to_string(removed) + " old session log folder(s)");

  const auto began = DirectClock::now();
  log("play preparation started; verifying signed runtime");
  if (entry.id != servers::kOfficialId)
    log("server: " + std::string(kind_name(entry.kind)) + " (its install folder)");
  if (entry.kind == servers::ServerKind::local) {
    log("runtime: this server's own files; the launcher does not install or check them");
  } else {
    std::expected<std::optional<RuntimeRelease>, app::CodedError> runtime = std::optional<RuntimeRelease>();
    if (parts.run_runtime_update) runtime = parts.run_runtime_update(expected_channel, p.server);
    if (!runtime) {
      log("runtime preparation failed: " + std::string(launch::classify_launch_code(runtime.error().code())));
      return direct_fail(runtime.error());
    }
    if (!*runtime) return direct_fail("CORE_LAUNCH_NO_RUNTIME_RELEASE");
    p.runtime = std::move(**runtime);
  }
  const auto runtime_lock = parts.wait_runtime_lock ? parts.wait_runtime_lock() : nullptr;
  // The lock stayed with another holder past its bound: another update or start is under way.
  if (parts.wait_runtime_lock && !runtime_lock) return direct_fail("CORE_LAUNCH_ALREADY_PREPARING");
  log("runtime verified after " + elapsed_ms(began) + " ms; checking install and account");

  const auto folder_for_log = p.session_folder;
  std::expected<void, app::CodedError> outcome = direct_fail("CORE_LAUNCH_SECURE_LAUNCH_TASK");
  try {
    outcome = DirectStart(parts, std::move(p)).run();
  } catch (...) {
    outcome = direct_fail("CORE_LAUNCH_SECURE_LAUNCH_TASK");
  }
  const std::string summary =
      outcome ? std::string("process started (the player's arrival in the hub is not yet verified)")
              : "preparation failed: " + std::string(launch::classify_launch_code(outcome.error().code()));
  (void)launch::append_session_log(folder_for_log, summary + "; elapsed=" + elapsed_ms(began) + "ms");
  return outcome;
}

[[nodiscard]] std::expected<void, app::CodedError> secure_launch_body(std::string_view expected_channel,
                                                                      const DirectLaunchParts& parts) {
  auto first = launch_game_secure(expected_channel, parts);
  if (!first && first.error().code() == kTestRuntimeLaneLeft)
    return launch_game_secure(expected_channel, parts);
  return first;
}

}  // namespace qlm::play
