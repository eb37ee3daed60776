#include "commands/runtime_commands.hpp"

#include <memory>

#include "app/coded_error.hpp"
#include "app/record_shape.hpp"
#include "platform/utf8_path.hpp"
#include "updates/runtime_checks.hpp"
#include "updates/runtime_fetch.hpp"
#include "updates/runtime_files.hpp"
#include "updates/runtime_install.hpp"
#include "updates/runtime_local_state.hpp"
#include "updates/runtime_replies.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
using Shared = std::shared_ptr<const RuntimeCommandParts>;

constexpr std::string_view kRuntimeTask = "CORE_UPDATES_RUNTIME_TASK";

[[nodiscard]] CommandResult fail(const app::CodedError& error) { return std::unexpected(Json(error.text())); }

[[nodiscard]] CommandResult verify_body(fw::App& app, const RuntimeCommandParts& parts,
                                        const std::string& channel) {
  const auto server = parts.active_server();
  if (server.entry.kind == servers::ServerKind::local)
    return updates::runtime_verify_json(
        updates::runtime_not_verified("CORE_ABOUT_RUNTIME_OWN_FILES", std::nullopt));
  const auto runtime = parts.runtime(app);
  auto fetched = updates::runtime_manifest_with_session(runtime, channel);
  if (!fetched) return fail(fetched.error());
  if (!*fetched)
    return updates::runtime_verify_json(
        updates::runtime_not_verified("CORE_ABOUT_NO_SIGNED_RUNTIME", std::nullopt));
  const auto& manifest = (*fetched)->manifest;
  auto binaries = updates::resolve_game_binaries_dir(server);
  if (!binaries) return fail(binaries.error());
  auto bytes = updates::read_file_capped(*binaries / platform::utf8_path(updates::kRuntimeLibrary),
                                         updates::kRuntimeFileLimit + 1);
  // A file past the size limit is there but cannot be the signed release.
  if (!bytes && bytes.error() == std::errc::file_too_large) {
    app::log_core_error("CORE_ABOUT_RUNTIME_NOT_SIGNED", "CORE_UPDATES_BUILD_MISMATCH");
    return updates::runtime_verify_json(
        updates::runtime_not_verified("CORE_ABOUT_RUNTIME_NOT_SIGNED", manifest.version));
  }
  if (!bytes)
    return updates::runtime_verify_json(
        updates::runtime_not_verified("CORE_ABOUT_RUNTIME_MISSING", manifest.version));
  if (auto verified = updates::verify_runtime_signature(manifest, *bytes); !verified) {
    app::log_core_error("CORE_ABOUT_RUNTIME_NOT_SIGNED", verified.error().text());
    return updates::runtime_verify_json(
        updates::runtime_not_verified("CORE_ABOUT_RUNTIME_NOT_SIGNED", manifest.version));
  }
  return updates::runtime_verify_json(updates::RuntimeVerifyResult{true, std::nullopt, manifest.version});
}

[[nodiscard]] CommandResult check_body(fw::App& app, const RuntimeCommandParts& parts,
                                       const std::string& channel) {
  const auto server = parts.active_server();
  if (server.entry.kind == servers::ServerKind::local)
    return updates::runtime_update_status_json(updates::own_files_status());
  const auto runtime = parts.runtime(app);
  auto fetched = updates::runtime_manifest_with_session(runtime, channel);
  if (!fetched) return fail(fetched.error());
  updates::RuntimeUpdateStatus status;
  status.feed_managed = true;
  if (!*fetched) return updates::runtime_update_status_json(status);
  const auto& manifest = (*fetched)->manifest;
  auto key = updates::decode_runtime_public_key();
  if (!key) return fail(key.error());
  if (auto paks = updates::check_manifest_paks(manifest); !paks) return fail(paks.error());
  auto binaries = updates::resolve_game_binaries_dir(server);
  if (!binaries) return fail(binaries.error());
  auto local = updates::runtime_local_state(*binaries, manifest, *key, runtime.ledger_path);
  if (!local) return fail(local.error());
  status.available = !local->all_current;
  status.version = manifest.version;
  status.current_sha256 = local->installed_sha256;
  status.latest_sha256 = manifest.sha256;
  status.size = manifest.size;
  return updates::runtime_update_status_json(status);
}

[[nodiscard]] CommandResult install_body(fw::App& app, const RuntimeCommandParts& parts,
                                         const std::string& channel) {
  const auto server = parts.active_server();
  if (server.entry.kind == servers::ServerKind::local)
    return updates::runtime_update_status_json(updates::own_files_status());
  auto status = updates::run_runtime_update(parts.runtime(app), channel, server);
  if (!status) return fail(status.error());
  return updates::runtime_update_status_json(*status);
}

using Body = CommandResult (*)(fw::App&, const RuntimeCommandParts&, const std::string&);

fw::CommandDecl channel_command(std::string_view name, Body body, Shared parts, fw::Json reply,
                                std::vector<std::string_view> failures) {
  return fw::CommandDecl{
      name,
      fw::CommandKind::async,
      {fw::text("channel")},
      [body, parts](Call& call) -> CommandResult {
        const std::string channel = call.text("channel");
        fw::App& app = call.app();
        return call.blocking([&app, body, parts, channel] { return body(app, *parts, channel); });
      },
      Json(std::string(kRuntimeTask))}
      .replies(std::move(reply))
      .fails(std::move(failures));
}

// What every channel command refuses with: the channel, the session, the manifest's fetch, the
// game's folder and the abort answer; and what a command adds to them.
std::vector<std::string_view> fetch_failures(std::vector<std::string_view> more = {}) {
  std::vector<std::string_view> codes{"CORE_AUTH_SESSION_EXPIRED",        "CORE_AUTH_SESSION_TASK",
                                      "CORE_GRAVEWIND_MODULE_PENDING",    "CORE_INSTALL_SAVED_FILE_NOT_EXE",
                                      "CORE_LAUNCH_INVALID_INSTALL_PATH", "CORE_REALM_LOCATE_GAME",
                                      "CORE_SERVERS_INSTALL_MISSING",     "CORE_UPDATES_CANT_REACH_UPDATE",
                                      "CORE_UPDATES_INVALID_CHANNEL",     "CORE_UPDATES_MANIFEST_READ",
                                      "CORE_UPDATES_RUNTIME_TASK",        "CORE_UPDATES_UPDATE_UNAVAILABLE"};
  codes.insert(codes.end(), more.begin(), more.end());
  return codes;
}

}  // namespace

std::vector<fw::CommandDecl> runtime_commands(RuntimeCommandParts parts) {
  auto shared = std::make_shared<const RuntimeCommandParts>(std::move(parts));
  const auto status = app::shape_of<updates::RuntimeUpdateStatus>();
  return {channel_command("verify_installed_runtime", verify_body, shared,
                          app::shape_of<updates::RuntimeVerifyResult>(), fetch_failures()),
          channel_command(
              "check_runtime_update", check_body, shared, status,
              fetch_failures(
                  {"CORE_GAME_FILES_LAYOUT", "CORE_GAME_FILES_UNSAFE_PAK", "CORE_UPDATES_KEY_INVALID",
                   "CORE_UPDATES_KEY_SIZE", "CORE_UPDATES_PAK_NO_GAME_FOLDER", "CORE_UPDATES_UNSAFE_EXTRA",
                   "CORE_VERIFY_FILE_IDENTITY", "CORE_VERIFY_INSPECT_FILE", "CORE_VERIFY_INSPECT_PATH",
                   "CORE_VERIFY_NOT_REGULAR", "CORE_VERIFY_READ_FILE", "CORE_VERIFY_REPARSE_POINT"})),
          channel_command("install_runtime_update", install_body, shared, status,
                          fetch_failures({"CORE_GAME_FILES_LAYOUT",
                                          "CORE_GAME_FILES_UNSAFE_PAK",
                                          "CORE_UPDATES_BACKUP_EXTRA",
                                          "CORE_UPDATES_BUILD_MISMATCH",
                                          "CORE_UPDATES_CLOSE_BEFORE_UPDATE",
                                          "CORE_UPDATES_DOWNLOAD_FAILED",
                                          "CORE_UPDATES_EXTRA_HASH",
                                          "CORE_UPDATES_EXTRA_SIGNATURE",
                                          "CORE_UPDATES_EXTRA_SIGNATURE_FAILED",
                                          "CORE_UPDATES_EXTRA_SIZE",
                                          "CORE_UPDATES_EXTRA_URL",
                                          "CORE_UPDATES_HASH_FAILED",
                                          "CORE_UPDATES_HOLD_BUSY",
                                          "CORE_UPDATES_INSTALL_EXTRA",
                                          "CORE_UPDATES_INSTALL_FAILED",
                                          "CORE_UPDATES_KEY_INVALID",
                                          "CORE_UPDATES_KEY_SIZE",
                                          "CORE_UPDATES_NO_UPDATE",
                                          "CORE_UPDATES_PAK_NO_GAME_FOLDER",
                                          "CORE_UPDATES_PAK_SIGNATURE",
                                          "CORE_UPDATES_PAK_SIGNATURE_FAILED",
                                          "CORE_UPDATES_PAK_URL",
                                          "CORE_UPDATES_PREPARE_DOWNLOAD",
                                          "CORE_UPDATES_REPLACE_FAILED",
                                          "CORE_UPDATES_SIGNATURE_FAILED",
                                          "CORE_UPDATES_SIGNATURE_INVALID",
                                          "CORE_UPDATES_STAGE_EXTRA",
                                          "CORE_UPDATES_STAGE_FAILED",
                                          "CORE_UPDATES_UNSAFE_EXTRA",
                                          "CORE_UPDATES_URL_NOT_APPROVED",
                                          "CORE_VERIFY_FILE_IDENTITY",
                                          "CORE_VERIFY_READ_FILE"}))};
}

}  // namespace qlm::commands
