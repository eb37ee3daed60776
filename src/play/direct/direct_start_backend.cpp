// The direct start's talk with the game backend: the token step and the policy, the status, the
// channel's release and the game session. Every request carries only the token scoped to the
// server.
#include "play/direct/direct_start.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "install/game_files/game_files_check.hpp"
#include "launch/logs/session_logs.hpp"
#include "platform/http/bearer_value.hpp"
#include "platform/json_read.hpp"
#include "servers/game_server_errors.hpp"
#include "servers/game_server_probes.hpp"

namespace qlm::play {
namespace {

std::string error_couldnt_reach(const servers::ServerEntry& entry) {
  return entry.id == servers::kOfficialId ? "CORE_LAUNCH_COULDNT_REACH_GAME_SERVER"
                                          : "CORE_AUTH_COULDNT_REACH_THIS_SERVER";
}

}  // namespace

// The token step, then the backend the launcher may ask: a local server's, whose warning was
// accepted (checked at the start), and its policy for the expected channel.
std::expected<servers::NativePolicy, app::CodedError> DirectStart::ask_backend_access() {
  auto token = parts_.issue_token(p_.server_id);
  if (!token) return direct_fail(token.error());
  token_ = std::move(*token);
  bearer_ = token_->token;
  auto target = servers::local_server_backend(p_.server.entry);
  if (!target) return direct_fail(target.error());
  target_ = std::move(*target);
  auto policy =
      servers::fetch_server_policy(target_, servers::ServerScopedToken{token_->server_id, token_->token});
  if (!policy) return direct_fail(policy.error());
  if (policy->channel != p_.expected_channel) return direct_fail("CORE_LAUNCH_ACCESS_CHANGED");
  return std::move(*policy);
}

std::expected<servers::ServerStatus, app::CodedError> DirectStart::read_backend_status() {
  auto client = servers::auth_http_client(target_);
  if (!client) return direct_fail(client.error());
  client_ = std::move(*client);
  base_ = target_->backend_url;
  auto reply = get(base_ + "/launcher/v1/status");
  if (!reply) return direct_fail(error_couldnt_reach(p_.server.entry));
  if (reply->status < 200 || reply->status > 299)
    return direct_fail(servers::map_auth_error_code(reply->status, reply->body, "CORE_LAUNCH_READ_BUILD"));
  auto status = servers::read_server_status(reply->body);
  if (!status) return direct_fail("CORE_LAUNCH_INVALID_BUILD");
  return *status;
}

// The release the runtime step installed, else the one the backend names for the channel.
std::expected<RuntimeRelease, app::CodedError> DirectStart::runtime_release() const {
  if (p_.runtime) return *p_.runtime;
  return read_channel_release();
}

std::expected<qlmid::GameSessionResponse, app::CodedError> DirectStart::request_game_session(
    const servers::ServerStatus& status, const std::string& exe_sha256, const RuntimeRelease& release,
    const Install& install) const {
  nlohmann::ordered_json request_body;
  request_body["buildChangelist"] = status.supported_build_changelist;
  request_body["executableSha256"] = exe_sha256;
  request_body["runtimeChannel"] = release.channel;
  request_body["runtimeManifestVersion"] = release.version;
  auto artifacts = nlohmann::ordered_json::array();
  for (const auto& f : release.files)
    artifacts.push_back({{"path", f.path}, {"sha256", f.sha256}, {"size", f.size}});
  request_body["runtimeArtifacts"] = std::move(artifacts);
  if (p_.realm) request_body["realm"] = {{"id", p_.realm->realm_id}, {"name", p_.realm->realm_name}};
  request_body["launcher"] = {{"name", "QUILLMOR-Launcher"}, {"version", kLauncherVersion}};
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Post;
  request.url = base_ + "/launcher/v1/game-sessions";
  // Moved in, never listed: a list's elements are copies, freed without a wipe.
  request.headers.push_back({"Authorization", platform::bearer_value(bearer_.reveal()), true});
  request.headers.push_back({"Content-Type", "application/json", false});
  const std::string body_text = request_body.dump();  // the request only points at it
  request.body = body_text;
  auto reply = client_->send(request);
  platform::wipe_string(request.headers.front().value);
  if (!reply) return direct_fail("CORE_LAUNCH_GAME_SESSION");
  if (reply->status < 200 || reply->status > 299)
    return direct_fail(map_game_session_refusal(*reply, install.folder));
  auto session = qlmid::decode_game_session_response(reply->body);
  platform::wipe_string(reply->body);
  if (!session) return direct_fail("CORE_LAUNCH_INVALID_LAUNCH");
  return std::move(*session);
}

std::expected<platform::HttpResponse, platform::HttpError> DirectStart::get(const std::string& url) const {
  platform::HttpRequest request;
  request.url = url;
  request.headers.push_back({"Authorization", platform::bearer_value(bearer_.reveal()), true});
  auto reply = client_->send(request);
  platform::wipe_string(request.headers.back().value);
  return reply;
}

std::expected<RuntimeRelease, app::CodedError> DirectStart::read_channel_release() const {
  const auto& channel = p_.expected_channel;
  if (channel != "stable" && channel != "beta" && channel != "dev")
    return direct_fail("CORE_LAUNCH_INVALID_CHANNEL");
  auto reply = get(base_ + "/launcher/v1/runtime/" + channel + "/windows-x86_64");
  if (!reply) return direct_fail("CORE_AUTH_COULDNT_REACH_THIS_SERVER");
  if (reply->status == 404 || reply->status == 204)
    return direct_fail(app::CodedError("CORE_LAUNCH_NO_CHANNEL_RELEASE", {{"channel", channel}}));
  if (reply->status < 200 || reply->status > 299)
    return direct_fail(servers::map_auth_error_code(reply->status, reply->body, "CORE_LAUNCH_READ_RELEASE"));
  auto release = app::decode_json<RuntimeRelease>(reply->body);
  if (!release || !check_channel_release(*release, channel))
    return direct_fail("CORE_LAUNCH_INVALID_RELEASE");
  return std::move(*release);
}

app::CodedError DirectStart::map_game_session_refusal(const platform::HttpResponse& reply,
                                                      const std::filesystem::path& install) const {
  if (auto restricted = servers::map_account_restriction_error(reply.body)) return *restricted;
  std::optional<std::string> code, message;
  auto body = platform::read_json(reply.body).value_or(nlohmann::json());
  if (body.is_object() && body.contains("error") && body["error"].is_object()) {
    const auto& error = body["error"];
    if (error.contains("code") && error["code"].is_string()) code = error["code"].get<std::string>();
    if (error.contains("message") && error["message"].is_string())
      message = error["message"].get<std::string>();
  }
  if (code == "RUNTIME_BUILD_UNSUPPORTED" && install::detect_test_runtime(install) &&
      install::remove_test_runtime_flag(install)) {
    log("the server refused the test runtime for this account; left the test lane, repairing to the signed "
        "release");
    return app::CodedError(kTestRuntimeLaneLeft);
  }
  if (code) {
    static const std::map<std::string, std::string_view, std::less<>> kRealmCodes{
        {"REALM_BANNED", "CORE_LAUNCH_REALM_BANNED"},
        {"REALM_OFFLINE", "CORE_LAUNCH_REALM_OFFLINE"},
        {"REALMS_DISABLED", "CORE_LAUNCH_REALMS_DISABLED"},
        {"REALM_INVITE_REQUIRED", "CORE_LAUNCH_REALM_INVITE_ONLY"},
        {"REALM_OWNER_CHANGED", "REALM_OWNER_CHANGED"},
        {"REALM_JOIN_REQUESTED", "REALM_JOIN_REQUESTED"},
    };
    if (auto it = kRealmCodes.find(*code); it != kRealmCodes.end()) return app::CodedError(it->second);
    if (code->starts_with("REALM")) {
      // The backend's words go to the log only.
      if (message) app::log_core_error("CORE_LAUNCH_REALM_REFUSED", *message);
      return app::CodedError("CORE_LAUNCH_REALM_REFUSED");
    }
  }
  if (body.is_discarded()) return app::CodedError("CORE_LAUNCH_GAME_SESSION");
  return servers::map_auth_error_code(reply.status, reply.body, "CORE_LAUNCH_GAME_SESSION");
}

}  // namespace qlm::play
