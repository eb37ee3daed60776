/*
 * Runs the status and policy requests against a fake game backend and checks what is sent and
 * which code each failure becomes. The fake records its requests, so the tests can also prove that
 * a refused call sent nothing. The second half works on a temporary server folder: it checks when
 * the selected server becomes a request target, and what is cleared when a server is forgotten.
 */
#include "servers/game_server_probes.hpp"

#include <gtest/gtest.h>

#include "app/log_writer.hpp"
#include "fakes/game_backend.hpp"
#include "servers/local_server_consent.hpp"
#include "servers/server_list_file.hpp"
#include "support/temp_folder.hpp"

namespace qlm::servers {
namespace {

using fakes::FakeReply;
using fakes::GameBackendFake;

// GoogleTest builds the fixture anew for each test, so every test starts with its own backend and
// no recorded requests.
class GameServerProbes : public ::testing::Test {
 protected:
  std::optional<LocalServerBackend> target() { return LocalServerBackend{"lan", backend_.base_url()}; }
  // Folds the result into one string, so that success and failure fit the same table column.
  std::string status_code(const std::optional<LocalServerBackend>& t) {
    auto r = fetch_server_status(t);
    return r ? "ok" : r.error().text();
  }
  // The default server id matches the one in target(); a test passes another id to get a token
  // that belongs elsewhere.
  ServerScopedToken token(std::string server = "lan", std::string text = "srv-token-1") {
    return {std::move(server), platform::SecretText(text)};
  }
  GameBackendFake backend_;
};

TEST_F(GameServerProbes, StatusAsksTheLocalBackendWithNoHeadersOfItsOwn) {
  auto status = fetch_server_status(target());
  ASSERT_TRUE(status) << status.error().text();
  EXPECT_TRUE(status->online);
  EXPECT_EQ(status->supported_build_changelist, 647472u);
  auto sent = backend_.requests_to("GET", "/launcher/v1/status");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].header("Authorization"));
  EXPECT_FALSE(sent[0].header("User-Agent"));
  EXPECT_FALSE(sent[0].header("Accept-Language"));
}

TEST_F(GameServerProbes, StatusFailuresBecomeOneCode) {
  const std::pair<FakeReply, std::string> cases[] = {
      {FakeReply::json(200, "<html>up</html>"), "CORE_AUTH_INVALID_RESPONSE"},
      {FakeReply::json(200, R"({"online":true})"), "CORE_AUTH_INVALID_RESPONSE"},
      {FakeReply::json(500, R"({"error":{"code":"GAME_BUILD_UNSUPPORTED"}})"),
       "CORE_AUTH_BUILD_NOT_APPROVED"},
      {FakeReply::json(404, R"({"error":{"code":"AUTH_RATE_LIMITED"}})"), "CORE_AUTH_TOO_MANY_ATTEMPTS"},
      {FakeReply::json(503, ""),
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"503"})"},
      {[] {
         // The redirect points to a different address, yet the expected code carries 302: the
         // redirect itself is reported, not the outcome of following it.
         auto r = FakeReply::json(302, "");
         r.headers = {{"Location", "https://127.0.0.1:1/launcher/v1/status"}};
         return r;
       }(),
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_HEALTH_CHECK","status":"302"})"},
  };
  for (const auto& [reply, code] : cases) {
    backend_.set_status(reply);
    EXPECT_EQ(status_code(target()), code) << reply.body;
  }
  backend_.set_status(FakeReply::json(200, std::string(300'000, ' ') + "{}"));
  EXPECT_EQ(status_code(target()), "CORE_AUTH_INVALID_RESPONSE");
}

// Two codes are kept apart: CANT_REACH_SERVICE when there is no target to ask, and
// CANT_REACH_SERVER when the target does not answer.
TEST_F(GameServerProbes, NoTargetOrNoServerSendsNothing) {
  EXPECT_EQ(status_code(std::nullopt), "CORE_AUTH_CANT_REACH_SERVICE");
  EXPECT_EQ(fetch_server_policy(std::nullopt, token()).error().text(), "CORE_AUTH_CANT_REACH_SERVICE");
  EXPECT_TRUE(backend_.requests().empty());
  fakes::GameBackendFake gone;
  // The address is taken while the fake still runs; after stop() it is a well-formed address with
  // nobody behind it.
  const std::string address = gone.base_url();
  gone.stop();
  EXPECT_EQ(status_code(LocalServerBackend{"lan", address}), "CORE_AUTH_CANT_REACH_SERVER");
  // The failure is written to the launcher log.
  test::TempFolder logs;
  // The log location depends on the environment, LOCALAPPDATA on Windows and XDG_DATA_HOME on
  // Linux, so both must point into the temporary folder before the fetch that is expected to log.
  test::EnvGuard env;
  env.set("LOCALAPPDATA", (logs.path() / "local").string());
  env.set("XDG_DATA_HOME", (logs.path() / "local").string());
  EXPECT_EQ(fetch_server_policy(LocalServerBackend{"lan", address}, token()).error().text(),
            "CORE_AUTH_CANT_REACH_SERVER");
  const auto folder = app::log_folder();
  ASSERT_TRUE(folder);
  EXPECT_NE(test::read_file(*folder / "launcher.log").find("[auth register error] "), std::string::npos);
}

TEST_F(GameServerProbes, PolicyCarriesOnlyTheServersOwnBearer) {
  auto policy = fetch_server_policy(target(), token());
  ASSERT_TRUE(policy) << policy.error().text();
  EXPECT_EQ(policy->channel, "stable");
  EXPECT_TRUE(policy->coop_hunts);
  auto sent = backend_.requests_to("GET", "/launcher/v1/policy");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer srv-token-1");
  // A token of another server, an account token and an empty one never leave the launcher.
  EXPECT_EQ(fetch_server_policy(target(), token("other")).error().text(), "CORE_AUTH_SESSION_CHANGED");
  EXPECT_EQ(fetch_server_policy(target(), token("lan", "qlmr_" + std::string(43, 'a'))).error().text(),
            "CORE_AUTH_SESSION_CHANGED");
  EXPECT_EQ(fetch_server_policy(target(), token("lan", "")).error().text(), "CORE_AUTH_SESSION_CHANGED");
  // The count is still 1 from the good request above, which proves that the three refusals came
  // before anything was sent.
  EXPECT_EQ(backend_.count("GET", "/launcher/v1/policy"), 1u);

  const std::pair<FakeReply, std::string> cases[] = {
      {FakeReply::json(
           200,
           R"({"policyVersion":"1","roles":[],"channel":"stable","managedFeatureIds":[],"guardEnforcement":"g","diagnosticsProfile":"d"})"),
       "CORE_AUTH_INVALID_RESPONSE"},
      {FakeReply::json(401, R"({"error":{"code":"AUTH_UNAUTHORIZED"}})"), "CORE_AUTH_SESSION_EXPIRED"},
      {FakeReply::json(503, ""),
       R"(CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_REFRESH_POLICY","status":"503"})"},
  };
  // An unmapped status carries this request's own fallback, CORE_AUTH_REFRESH_POLICY, where the
  // status request uses CORE_AUTH_HEALTH_CHECK.
  for (const auto& [reply, code] : cases) {
    backend_.set_policy(reply);
    EXPECT_EQ(fetch_server_policy(target(), token()).error().text(), code) << reply.body;
  }
}

class ResolveAuthServer : public ::testing::Test {
 protected:
  // Must stay above consent_, whose callback reads this folder: members are built in order of
  // declaration and destroyed in reverse.
  test::TempFolder dir_;
  LocalServerConsent consent_{
      [this]() -> std::expected<std::filesystem::path, app::CodedError> { return dir_.path(); }};
};

TEST_F(ResolveAuthServer, OnlyAnAcceptedSelectedLocalServerIsATarget) {
  auto lan = add_server_body(dir_.path(), {ServerKind::local, "LAN", "https://lan.example", {}});
  auto realm = add_server_body(dir_.path(), {ServerKind::ashveil_realm, {}, {}, "ember-hold"});
  ASSERT_TRUE(lan && realm);
  // The outer result is a success and the inner optional is empty. Having no local server selected
  // is not an error, and the selected realm below gives the same answer.
  EXPECT_FALSE(*resolve_auth_server(dir_.path(), consent_, std::nullopt));
  ASSERT_TRUE(select_server_body(dir_.path(), realm->id));
  EXPECT_FALSE(*resolve_auth_server(dir_.path(), consent_, realm->id));
  // The caller names the server it expects. The realm is still selected, so asking for the local
  // one fails instead of quietly using either.
  EXPECT_EQ(resolve_auth_server(dir_.path(), consent_, lan->id).error().text(),
            "CORE_SERVERS_SELECTED_CHANGED");
  ASSERT_TRUE(select_server_body(dir_.path(), lan->id));
  // Selecting a local server is not enough: until its warning is acknowledged, resolving fails,
  // even when the caller names no id.
  EXPECT_EQ(resolve_auth_server(dir_.path(), consent_, std::nullopt).error().text(),
            "CORE_SERVERS_WARNING_FIRST");
  ASSERT_TRUE(consent_.acknowledge(lan->id, false));
  auto target = resolve_auth_server(dir_.path(), consent_, lan->id);
  ASSERT_TRUE(target && *target);
  EXPECT_EQ((*target)->backend_url, "https://lan.example");
}

TEST_F(ResolveAuthServer, ForgettingARemovedServerClearsItsSavedSessionById) {
  auto store = platform::make_memory_store();
  // Saved sessions are stored under "refresh-token:" followed by the server id, so each server has
  // an entry of its own.
  for (const char* id : {"lan", "bad-address"})
    ASSERT_TRUE(store->save("com.quillmor.launcher", std::string("refresh-token:") + id,
                            platform::SecretText(std::string("t"))));
  ASSERT_TRUE(consent_.acknowledge("lan", true));
  // Forgetting a local server removes both its saved token and its consent, so a server added
  // later under the same id would need the warning again.
  forget_server_session({"lan", ServerKind::local, "LAN", "https://lan.example", {}, {}, {}}, consent_,
                        *store);
  EXPECT_FALSE(*store->load("com.quillmor.launcher", "refresh-token:lan"));
  EXPECT_FALSE(consent_.accepted("lan"));
  // The id decides, not the stored address.
  forget_server_session({"bad-address", ServerKind::local, "B", "not an address", {}, {}, {}}, consent_,
                        *store);
  EXPECT_FALSE(*store->load("com.quillmor.launcher", "refresh-token:bad-address"));
  ASSERT_TRUE(
      store->save("com.quillmor.launcher", "refresh-token:ember", platform::SecretText(std::string("t"))));
  // For a realm the call leaves the entry under its id alone; only the local kind has it cleared
  // here.
  forget_server_session({"ember", ServerKind::ashveil_realm, "R", {}, "ember-hold", {}, {}}, consent_,
                        *store);
  EXPECT_TRUE(*store->load("com.quillmor.launcher", "refresh-token:ember"));
}

}  // namespace
}  // namespace qlm::servers
