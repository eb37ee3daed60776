/*
 * Starts the game for the active server in two stages. launch_game_secure takes the change gate,
 * settles the server, realm and epoch, opens a session log folder and gets the runtime release,
 * all gathered in Prepared. DirectStart::run then checks and holds the binaries, fetches token,
 * policy and status, asks the backend for a game session and starts the process. The epoch read in
 * the first stage is compared twice in the second, to stop a launch whose session changed
 * meanwhile. secure_launch_body repeats both stages once when the first try ends with
 * kTestRuntimeLaneLeft.
 */
#include "play/direct_launch.hpp"

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/coded_error.hpp"
#include "app/launch_flags.hpp"
#include "install/base/base_install_job.hpp"
#include "install/game_files/game_files_check.hpp"
#include "install/game_files/managed_flags.hpp"
#include "install/verify/protected_files.hpp"
#include "launch/codes/launch_codes.hpp"
#include "launch/logs/session_logs.hpp"
#include "play/play_trusted_files.hpp"
#include "launch/process/game_processes.hpp"
#include "launch/process/game_start.hpp"
#include "platform/utf8_path.hpp"
#include "qlmid/game_session_response.hpp"
#include "qlmid/server_session_epochs.hpp"
#include "servers/change_gate.hpp"
#include "servers/game_server_errors.hpp"
#include "servers/game_server_probes.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/realm_presence.hpp"
#include "servers/server_address.hpp"
#include "platform/json_read.hpp"
#include "platform/http/bearer_value.hpp"

namespace qlm::play {
namespace {

using Clock = std::chrono::steady_clock;
using Failure = std::unexpected<std::string>;

// The two overloads take a bare code or a CodedError; either way the caller gets plain text, which
// launch_game_secure classifies before it logs it.
Failure fail(std::string_view code) { return std::unexpected(std::string(code)); }
Failure fail(const app::CodedError& e) { return std::unexpected(e.text); }

// The steady clock keeps the figure right when the system time is changed. The cast drops the
// fraction, so 1,999 microseconds come out as "1".
std::string elapsed_ms(Clock::time_point since) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The per-server game sessions; nothing of this release fills it, the direct start's neighbours
// only empty it.
struct ServerGameSessions {
  // Guards entries; note_session_server holds it across both its lookup and its erase.
  std::mutex lock;
  std::map<std::string, std::string, std::less<>> entries;
};
// Allocated once and never deleted, so the map stays usable for code that still runs while static
// objects are destroyed at exit.
ServerGameSessions& server_game_sessions() {
  static auto* sessions = new ServerGameSessions();
  return *sessions;
}

// A realm's backend: its id and address, refused when the address is not in its normal form or
// is the official one.
struct RealmTarget {
  std::string realm_id;
  std::string realm_name;
  std::string backend_url;
};

// An empty optional is a success and means the entry is no realm. The address that is kept is the
// normalised one, so the test for the official address and the game's environment see the same
// spelling. A realm without its own realm name goes by the entry's name.
[[nodiscard]] std::expected<std::optional<RealmTarget>, std::string> realm_backend_of_entry(
    const servers::ServerEntry& entry) {
  if (entry.kind != servers::ServerKind::ashveil_realm) return std::nullopt;
  if (entry.id.empty() || entry.id == servers::kOfficialId) return fail("CORE_SERVERS_INVALID_ID");
  if (!entry.backend_url) return fail("CORE_SERVERS_INVALID_ADDRESS");
  auto normal = servers::normalize_server_address(*entry.backend_url);
  if (!normal) return fail("CORE_SERVERS_INVALID_ADDRESS");
  if (servers::is_official_address(*normal)) return fail("CORE_SERVERS_OFFICIAL_ADDRESS");
  return RealmTarget{entry.id, entry.realm_name.value_or(entry.name), *normal};
}

// The switch has no default, so a compiler can warn when a new kind is added; a value outside the
// enumerators ends as "official".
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

std::string error_couldnt_reach(const servers::ServerEntry& entry) {
  return entry.id == servers::kOfficialId ? "CORE_LAUNCH_COULDNT_REACH_GAME_SERVER"
                                          : "CORE_AUTH_COULDNT_REACH_THIS_SERVER";
}

bool is_hex_digest(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool is_relative_path(std::string_view p) {
  if (p.empty() || p.size() > 512 || p.front() == '/' || p.front() == '\\') return false;
  std::size_t start = 0;
  // The bound includes p.size() to catch a trailing separator: for "a/" the second round starts at
  // 2, which is the size, finds an empty part and refuses the path. "a//b" fails the same way at
  // its middle part.
  while (start <= p.size()) {
    const auto end = p.find_first_of("/\\", start);
    const auto part = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

// Everything the first stage gathered for the second.
struct Prepared {
  servers::ResolvedServer server;
  // Set for an ashveil_realm entry only. It adds the realm to the session request and the
  // environment, and makes run start the presence after the game.
  std::optional<RealmTarget> realm;
  std::string server_id;
  // The epoch of server_id as read before the runtime step; run refuses to go on once the current
  // one differs.
  std::uint64_t epoch = 0;
  std::string session_id;
  std::filesystem::path session_folder;
  // Empty for a local server only, since the first stage fails for the other kinds without a
  // release; run then reads the release from the server itself.
  std::optional<RuntimeRelease> runtime;
  // The channel this launch was asked for. The server's policy must name the same one, and
  // read_channel_release puts it into its URL.
  std::string expected_channel;
};

// Keeps the parts by reference, so they must outlive it; launch_game_secure uses it as a temporary
// within one expression.
class DirectStart {
 public:
  DirectStart(const DirectLaunchParts& parts, Prepared p) : parts_(parts), p_(std::move(p)) {}
  [[nodiscard]] std::expected<void, std::string> run();

 private:
  void log(std::string_view text) const { (void)launch::append_session_log(p_.session_folder, text); }
  [[nodiscard]] std::expected<platform::HttpResponse, std::string> get(
      const std::shared_ptr<platform::HttpClient>& client, const std::string& url) const;
  [[nodiscard]] std::expected<RuntimeRelease, std::string> read_channel_release(
      const std::shared_ptr<platform::HttpClient>& client, const std::string& base) const;
  std::string map_game_session_refusal(const platform::HttpResponse& reply,
                                       const std::filesystem::path& install) const;

  const DirectLaunchParts& parts_;
  Prepared p_;
  // get reads this for its header, so run sets it before its first call of get.
  platform::SecretText bearer_;
};

std::expected<platform::HttpResponse, std::string> DirectStart::get(
    const std::shared_ptr<platform::HttpClient>& client, const std::string& url) const {
  platform::HttpRequest request;
  request.url = url;
  request.headers.push_back({"Authorization", platform::bearer_value(bearer_.reveal()), true});
  auto reply = client->send(request);
  // Wiped before the reply is looked at, so a failed send clears the header text too. back() must
  // still be the Authorization header: a header added after it would be wiped in its place.
  platform::wipe_string(request.headers.back().value);
  if (!reply) return std::unexpected(reply.error().message);
  return std::move(*reply);
}

std::expected<RuntimeRelease, std::string> DirectStart::read_channel_release(
    const std::shared_ptr<platform::HttpClient>& client, const std::string& base) const {
  const auto& channel = p_.expected_channel;
  // The channel becomes part of the URL path, so only these three fixed words get that far.
  if (channel != "stable" && channel != "beta" && channel != "dev")
    return fail("CORE_LAUNCH_INVALID_CHANNEL");
  auto reply = get(client, base + "/launcher/v1/runtime/" + channel + "/windows-x86_64");
  if (!reply) return fail("CORE_AUTH_COULDNT_REACH_THIS_SERVER");
  // 204 lies inside the success range tested next, so it has to be caught here; otherwise its
  // missing body would be reported as an invalid release instead of as no release.
  if (reply->status == 404 || reply->status == 204)
    return std::unexpected(app::format_coded_error("CORE_LAUNCH_NO_CHANNEL_RELEASE", {{"channel", channel}}));
  if (reply->status < 200 || reply->status > 299)
    return fail(servers::map_auth_error_code(reply->status, reply->body, "CORE_LAUNCH_READ_RELEASE"));
  auto release = app::decode_json<RuntimeRelease>(reply->body);
  // The reply's channel must equal the one asked for, so a server can't answer a "stable" request
  // with a "beta" release.
  if (!release || !check_channel_release(*release, channel)) return fail("CORE_LAUNCH_INVALID_RELEASE");
  return std::move(*release);
}

// Turns a refused session request into the text for the player, from the most specific cause to
// the most general: account restriction, test runtime, known realm codes, other realm codes, then
// the mapping by status and body. Besides choosing the text it can change the install, by removing
// the test runtime flag.
std::string DirectStart::map_game_session_refusal(const platform::HttpResponse& reply,
                                                  const std::filesystem::path& install) const {
  if (auto restricted = servers::map_account_restriction_error(reply.body)) return restricted->text;
  std::optional<std::string> code, message;
  auto body = platform::read_json(reply.body).value_or(nlohmann::json());
  if (body.is_object() && body.contains("error") && body["error"].is_object()) {
    const auto& error = body["error"];
    if (error.contains("code") && error["code"].is_string()) code = error["code"].get<std::string>();
    if (error.contains("message") && error["message"].is_string())
      message = error["message"].get<std::string>();
  }
  // The operands run in order, so the flag is removed only after this code came back and a test
  // runtime was found. kTestRuntimeLaneLeft is returned only when the removal worked, which lets
  // secure_launch_body try again; if it failed, the code takes the general path below.
  if (code == "RUNTIME_BUILD_UNSUPPORTED" && install::detect_test_runtime(install) &&
      install::remove_test_runtime_flag(install)) {
    log("the server refused the test runtime for this account; left the test lane, repairing to the signed "
        "release");
    return std::string(kTestRuntimeLaneLeft);
  }
  if (code) {
    // The table is searched before the prefix test below, because its keys start with "REALM" too
    // and would otherwise lose their own texts. A code outside it, such as "REALM_FULL", ends as
    // CORE_LAUNCH_REALM_REFUSED.
    static const std::map<std::string, std::string, std::less<>> kRealmCodes{
        {"REALM_BANNED", "CORE_LAUNCH_REALM_BANNED"},
        {"REALM_OFFLINE", "CORE_LAUNCH_REALM_OFFLINE"},
        {"REALMS_DISABLED", "CORE_LAUNCH_REALMS_DISABLED"},
        {"REALM_INVITE_REQUIRED", "CORE_LAUNCH_REALM_INVITE_ONLY"},
        {"REALM_OWNER_CHANGED", "REALM_OWNER_CHANGED"},
        {"REALM_JOIN_REQUESTED", "REALM_JOIN_REQUESTED"},
    };
    if (auto it = kRealmCodes.find(*code); it != kRealmCodes.end()) return it->second;
    if (code->starts_with("REALM")) {
      // The backend's words go to the log only.
      if (message) app::log_core_error("CORE_LAUNCH_REALM_REFUSED", *message);
      return app::format_coded_error("CORE_LAUNCH_REALM_REFUSED");
    }
  }
  if (body.is_discarded()) return app::format_coded_error("CORE_LAUNCH_GAME_SESSION");
  return servers::map_auth_error_code(reply.status, reply.body, "CORE_LAUNCH_GAME_SESSION").text;
}

// The second stage. Local checks come first, so a missing file or a running game ends the launch
// before a token is issued or a request is sent. Each failing step returns at once, and the held
// files are then released by their destructors.
std::expected<void, std::string> DirectStart::run() {
  const auto& server = p_.server;
  const bool local = server.entry.kind == servers::ServerKind::local;
  // Game-file trust (first switch) and the policy's diagnostics and managed features (fifth) are
  // the official and realm servers' rules; a local server keeps its own files.
  const bool enforce_files = !local, enforce_policy = !local;

  // The runtime step lies between the reading of the epoch and this line, so a session change
  // during it is caught here before more work is done.
  if (qlmid::server_session_epoch(p_.server_id) != p_.epoch) return fail("CORE_AUTH_SESSION_CHANGED");
  if (server.folder_problem) return fail(*server.folder_problem);
  if (!server.game_exe) return fail("CORE_REALM_LOCATE_GAME");
  const auto exe = *server.game_exe;
  std::error_code ec;
  // With the error_code overload a path that can't be read gives false instead of throwing, so it
  // counts as a missing install.
  if (!std::filesystem::is_regular_file(exe, ec)) return fail("CORE_LAUNCH_INSTALL_MISSING_LOCATE");
  if (!exe.has_parent_path()) return fail("CORE_LAUNCH_INVALID_INSTALL_PATH");
  const auto install = exe.parent_path();
  if (auto binaries = install::check_runtime_binaries(install); !binaries) return fail(binaries.error());
  auto running = launch::is_game_process_running();
  if (!running) return fail(running.error());
  if (*running) return fail("CORE_LAUNCH_ALREADY_RUNNING");
  // The executable and both libraries stay open, as they were hashed, until the game has started.
  std::vector<install::HeldProtectedFile> held;
  // The executable must be the first element of held: the start takes its descriptor from
  // held.front(), and the check before resume begins at index 1.
  auto exe_held = install::verify_and_hold_protected_file(exe);
  if (!exe_held) return fail(exe_held.error());
  // Copied before the move below, since the session request needs the digest after exe_held has
  // been moved from.
  const std::string exe_sha = exe_held->sha256;
  held.push_back(std::move(*exe_held));
  for (std::string_view name : install::kProtectedBinaries) {
    auto checked = install::verify_and_hold_protected_file(install / platform::utf8_path(name));
    if (!checked) return fail(checked.error());
    held.push_back(std::move(*checked));
  }

  // This one token serves the policy, status, release and session requests, and its account id and
  // display name go into the session record and the start request.
  auto token = parts_.issue_token(p_.server_id);
  if (!token) return fail(token.error());
  bearer_ = token->token;

  // The backend the launcher may ask: a local server's, whose warning was accepted (checked at
  // the start). Every request carries only the token scoped to it.
  auto target = servers::local_server_backend(server.entry);
  if (!target) return fail(target.error());
  auto policy =
      servers::fetch_server_policy(*target, servers::ServerScopedToken{token->server_id, token->token});
  if (!policy) return fail(policy.error());
  // The runtime was prepared for the expected channel, so a policy that now names another one ends
  // the launch rather than starting the game with the wrong release.
  if (policy->channel != p_.expected_channel) return fail("CORE_LAUNCH_ACCESS_CHANGED");

  // Without an applied_overlay part the list holds the runtime's files only. A local server has no
  // runtime here, and its list isn't used because enforce_files is false.
  const auto trusted =
      play_trusted_files(p_.runtime, parts_.applied_overlay ? parts_.applied_overlay(install) : std::nullopt);
  if (enforce_files) {
    const auto began = Clock::now();
    auto report = install::count_untrusted_game_files(install, trusted);
    if (!report) {
      log("play refused: " + std::string(launch::classify_launch_code(report.error().text)));
      return fail(report.error());
    }
    // The division drops the rest, so 1,999,999 bytes are logged as 1 MB.
    log("game files verified (play): " + std::to_string(report->files) + " files, " +
        std::to_string(report->hashed) + " hashed (" + std::to_string(report->bytes / 1'000'000) +
        " MB) in " + elapsed_ms(began) + " ms");
  }
  // The token step's answer is named by the account only, never by its token.
  log("play requested for account " + token->account_id);

  // A local server gets an empty list, yet the flags are still applied with it. A failure there is
  // only logged and doesn't stop the launch.
  const std::vector<std::string> features =
      enforce_policy ? policy->managed_feature_ids : std::vector<std::string>{};
  if (auto flags = install::apply_managed_flags(install, features); !flags)
    log("flag reconcile failed: " + std::string(launch::classify_launch_code(flags.error().text)));

  auto client = servers::auth_http_client(*target);
  if (!client) return fail(client.error());
  const std::string base = (*target)->backend_url;
  // The status answer supplies the build changelist that the session request has to name, so it
  // must be read before that request is built.
  auto status_reply = get(*client, base + "/launcher/v1/status");
  if (!status_reply) return fail(error_couldnt_reach(server.entry));
  if (status_reply->status < 200 || status_reply->status > 299)
    return fail(
        servers::map_auth_error_code(status_reply->status, status_reply->body, "CORE_LAUNCH_READ_BUILD"));
  auto status = servers::read_server_status(status_reply->body);
  if (!status) return fail("CORE_LAUNCH_INVALID_BUILD");

  // This value stands for a local server, whose policy profile isn't read. For the others an
  // unknown profile ends the launch instead of falling back to production.
  std::string profile = "production";
  if (enforce_policy) {
    if (policy->diagnostics_profile == "PRODUCTION")
      profile = "production";
    else if (policy->diagnostics_profile == "DEVELOPMENT")
      profile = "development";
    else
      return fail("CORE_LAUNCH_DIAGNOSTICS_POLICY");
  }

  RuntimeRelease release;
  // The first stage's release is reused when there is one, so the files reported to the backend
  // are those the runtime step returned; only a local server is asked here.
  if (p_.runtime) {
    release = *p_.runtime;
  } else {
    auto read = read_channel_release(*client, base);
    if (!read) return fail(read.error());
    release = std::move(*read);
  }

  // The ordered form writes the keys in the order they are added, where the plain json type would
  // sort them.
  nlohmann::ordered_json request_body;
  request_body["buildChangelist"] = status->supported_build_changelist;
  // This is the digest of the held file that the start below runs, so the backend is told about
  // that very executable.
  request_body["executableSha256"] = exe_sha;
  request_body["runtimeChannel"] = release.channel;
  request_body["runtimeManifestVersion"] = release.version;
  auto artifacts = nlohmann::ordered_json::array();
  for (const auto& f : release.files)
    artifacts.push_back({{"path", f.path}, {"sha256", f.sha256}, {"size", f.size}});
  request_body["runtimeArtifacts"] = std::move(artifacts);
  if (p_.realm) request_body["realm"] = {{"id", p_.realm->realm_id}, {"name", p_.realm->realm_name}};
  request_body["launcher"] = {{"name", "QUILLMOR-Launcher"}, {"version", kLauncherVersion}};
  // dump throws when a string is not valid UTF-8, for example in a realm's name;
  // launch_game_secure catches that and reports CORE_LAUNCH_SECURE_LAUNCH_TASK.
  const std::string body_text = request_body.dump();
  platform::HttpRequest session_request;
  session_request.method = platform::HttpMethod::Post;
  session_request.url = base + "/launcher/v1/game-sessions";
  // Moved in, never listed: a list's elements are copies, freed without a wipe.
  session_request.headers.push_back({"Authorization", platform::bearer_value(bearer_.reveal()), true});
  session_request.headers.push_back({"Content-Type", "application/json", false});
  session_request.body = body_text;
  auto session_reply = (*client)->send(session_request);
  // Authorization was added first here, so it is front(), whereas get wipes back(). Changing the
  // order of the headers means changing this line.
  platform::wipe_string(session_request.headers.front().value);
  if (!session_reply) return fail("CORE_LAUNCH_GAME_SESSION");
  if (session_reply->status < 200 || session_reply->status > 299)
    return fail(map_game_session_refusal(*session_reply, install));
  auto session = qlmid::decode_game_session_response(session_reply->body);
  // The body still holds the exchange code as text. It is wiped before the result is tested, so an
  // answer that can't be decoded is cleared as well.
  platform::wipe_string(session_reply->body);
  if (!session) return fail("CORE_LAUNCH_INVALID_LAUNCH");

  // Written to the session folder before the start, because the record is moved into the start
  // request further down. A failed write is ignored and the game still starts.
  launch::LaunchSessionRecord record{p_.session_id,       launch::utc_timestamp_now(),  token->account_id,
                                     token->display_name, platform::path_utf8(exe),     release.channel,
                                     p_.server_id,        platform::path_utf8(install), std::nullopt,
                                     std::nullopt};
  (void)launch::write_session_record(p_.session_folder, record);

  launch::GameStartRequest start;
  start.app = parts_.app;
  start.game_exe = exe;
  // A borrowed descriptor: held keeps ownership and must not be cleared or changed until
  // start_game_process has returned.
  start.verified_exe_fd = held.front().fd.get();
  start.exchange_code = std::move(session->exchange_code);
  start.account_id = token->account_id;
  start.display_name = token->display_name;
  start.environment = {profile, p_.server_id,
                       p_.realm ? std::optional<std::string>(p_.realm->backend_url) : std::nullopt,
                       std::move(session->eos_voice)};
  start.session_folder = p_.session_folder;
  start.record = std::move(record);
  start.mitigations = parts_.mitigations;
  // The libraries load by name once the game runs (the executable runs from its held file): each
  // library's name must still lead to its held file.
  start.before_resume = [&held]() -> std::expected<void, std::string> {
    for (std::size_t i = 1; i < held.size(); ++i)
      if (auto same = install::held_file_still_named(held[i]); !same)
        return std::unexpected(same.error().text);
    return {};
  };
  {
    // The second comparison, made under the epoch lock, catches a session change that came while
    // the files were hashed and the server was asked. It stands directly before the start, so
    // nothing slow runs in between.
    auto guard = qlmid::lock_server_session_epochs(p_.server_id);
    if (auto same = qlmid::check_session_epoch_unchanged(p_.epoch, qlmid::epoch_table_get(guard)); !same)
      return fail(same.error());
  }
  if (auto started = launch::start_game_process(std::move(start)); !started) return started;
  held.clear();  // the game runs: what it loaded is what was hashed
  // Reached only after a successful start, so a failed launch never announces the realm.
  if (p_.realm) servers::start_realm_presence(p_.realm->realm_name);
  return {};
}

}  // namespace

[[nodiscard]] std::expected<GameBackendToken, std::string> issue_game_backend_token(std::string_view) {
  return std::unexpected(std::string(kLaunchUnavailable));
}

// The cheap tests of channel, version and file count come first, so an oversized list is refused
// before its entries are walked. 4,096 files pass and 4,097 don't.
bool check_channel_release(const RuntimeRelease& release, std::string_view channel) {
  if (release.channel != channel || release.version.empty() || release.version.size() > 64) return false;
  if (release.files.size() > 4096) return false;
  for (const auto& f : release.files)
    if (!is_relative_path(f.path) || !is_hex_digest(f.sha256)) return false;
  return true;
}

DirectLaunchParts default_direct_launch_parts(fw::App* app) {
  DirectLaunchParts parts;
  parts.app = app;
  parts.active_server = [] { return servers::active_server(); };
  parts.local_warning_accepted = [](std::string_view id) {
    return servers::local_server_consent().accepted(id);
  };
  parts.base_install_running = [] { return install::base_install_running(); };
  // Without an app the part stays unset, and run then trusts no overlay files. The lambda keeps
  // the bare pointer, so the app must outlive these parts.
  if (app)
    parts.applied_overlay = [app](const std::filesystem::path& binaries) {
      return applied_overlay_of(*app, binaries);
    };
  return parts;
}

void note_session_server(std::optional<std::string_view> server_id) {
  auto& sessions = server_game_sessions();
  std::lock_guard lock(sessions.lock);
  // No id stands for the official server, and a server without an entry is simply left alone. The
  // lookup takes a string_view without building a string, thanks to the map's transparent
  // comparison.
  if (auto it = sessions.entries.find(server_id.value_or(servers::kOfficialId)); it != sessions.entries.end())
    sessions.entries.erase(it);
}

// The first stage. The permit is held until this function returns, so a second Play during the
// whole launch gets CORE_LAUNCH_ALREADY_PREPARING instead of running beside it.
[[nodiscard]] std::expected<void, std::string> launch_game_secure(std::string_view expected_channel,
                                                                  const DirectLaunchParts& parts) {
  if (app::launcher_update_installing().load()) return fail("CORE_LAUNCH_UPDATE_INSTALLING");
  auto permit = servers::change_gate().try_acquire();
  if (!permit) return fail("CORE_LAUNCH_ALREADY_PREPARING");
  // Asked again because a launcher update may have begun between the first test and the moment the
  // gate was taken.
  if (app::launcher_update_installing().load()) return fail("CORE_LAUNCH_UPDATE_INSTALLING");
  if (parts.base_install_running && parts.base_install_running()) return fail("CORE_GAME_INSTALL_WAIT_PLAY");

  Prepared p;
  p.expected_channel = std::string(expected_channel);
  p.server = parts.active_server ? parts.active_server() : servers::active_server();
  auto realm = realm_backend_of_entry(p.server.entry);
  if (!realm) return fail(realm.error());
  p.realm = std::move(*realm);
  const auto& entry = p.server.entry;
  // An unset callback counts as a warning that was not accepted, so a local server can't be
  // started without one.
  if (entry.kind == servers::ServerKind::local &&
      !(parts.local_warning_accepted && parts.local_warning_accepted(entry.id)))
    return fail("CORE_SERVERS_WARNING_FIRST");
  if (entry.kind == servers::ServerKind::ashveil_realm && !entry.host_public_key)
    return fail("REALM_HOST_KEY_REQUIRED");
  // The id of epochs, the session record and the game's environment: the realm's or local
  // server's own, else the official server's.
  p.server_id =
      p.realm ? p.realm->realm_id
              : (entry.kind == servers::ServerKind::local ? entry.id : std::string(servers::kOfficialId));
  // Read before the slow steps, so that run can notice a change made during them.
  p.epoch = qlmid::server_session_epoch(p.server_id);

  p.session_id = launch::new_session_log_folder();
  std::size_t removed = 0;
  // Pruning comes before this launch's folder is created, so it can't remove it.
  if (auto root = launch::session_logs_root()) removed = launch::prune_session_folders(*root);
  auto folder = launch::create_session_log_folder(p.session_id);
  if (!folder) return fail(folder.error());
  p.session_folder = *folder;
  // Without a known executable the metadata is written with no install folder. The launch goes on
  // to run, which refuses it, so the attempt still leaves a log.
  const std::optional<std::string> install_text =
      p.server.game_exe ? std::optional<std::string>(platform::path_utf8(p.server.game_exe->parent_path()))
                        : std::nullopt;
  (void)launch::write_session_metadata(p.session_folder, p.session_id, p.server_id, install_text);
  // Captures p by reference and must not be called after p is moved into DirectStart; the same
  // holds for entry, which refers into p.
  const auto log = [&](std::string_view text) { (void)launch::append_session_log(p.session_folder, text); };
  if (removed > 0) log("removed " + std::to_string(removed) + " old session log folder(s)");

  const auto began = Clock::now();
  log("play preparation started; verifying signed runtime");
  if (entry.id != servers::kOfficialId)
    log("server: " + std::string(kind_name(entry.kind)) + " (its install folder)");
  if (entry.kind == servers::ServerKind::local) {
    log("runtime: this server's own files; the launcher does not install or check them");
  } else {
    // Three outcomes are kept apart: an error, a success without a release, and a release. The
    // starting value is the second, so without a run_runtime_update part the launch ends with
    // CORE_LAUNCH_NO_RUNTIME_RELEASE.
    std::expected<std::optional<RuntimeRelease>, std::string> runtime = std::optional<RuntimeRelease>();
    if (parts.run_runtime_update) runtime = parts.run_runtime_update(expected_channel, p.server);
    if (!runtime) {
      log("runtime preparation failed: " + std::string(launch::classify_launch_code(runtime.error())));
      return fail(runtime.error());
    }
    if (!*runtime) return fail("CORE_LAUNCH_NO_RUNTIME_RELEASE");
    p.runtime = std::move(**runtime);
  }
  // Never read again, but kept in scope so that the lock lasts until this function returns,
  // through the checks and the process start.
  const auto runtime_lock = parts.wait_runtime_lock ? parts.wait_runtime_lock() : nullptr;
  log("runtime verified after " + elapsed_ms(began) + " ms; checking install and account");

  // Copied because p is moved from in the next step, while the closing log line still needs the
  // folder.
  const auto folder_for_log = p.session_folder;
  std::expected<void, std::string> outcome = fail("CORE_LAUNCH_SECURE_LAUNCH_TASK");
  try {
    outcome = DirectStart(parts, std::move(p)).run();
  } catch (...) {
    // An exception from any step of run becomes an ordinary coded failure, so the closing line
    // below is written and the caller gets a result.
    outcome = fail("CORE_LAUNCH_SECURE_LAUNCH_TASK");
  }
  const std::string summary =
      outcome ? std::string("process started (the player's arrival in the hub is not yet verified)")
              : "preparation failed: " + std::string(launch::classify_launch_code(outcome.error()));
  (void)launch::append_session_log(folder_for_log, summary + "; elapsed=" + elapsed_ms(began) + "ms");
  return outcome;
}

[[nodiscard]] std::expected<void, std::string> secure_launch_body(std::string_view expected_channel,
                                                                  const DirectLaunchParts& parts) {
  auto first = launch_game_secure(expected_channel, parts);
  // The first call has returned and given up its permit, so the second can take the gate. It
  // starts over with a new log folder, epoch and runtime step. Its result is final, even if it is
  // kTestRuntimeLaneLeft again, so there is no endless loop.
  if (!first && first.error() == kTestRuntimeLaneLeft) return launch_game_secure(expected_channel, parts);
  return first;
}

}  // namespace qlm::play
