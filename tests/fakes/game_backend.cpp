/*
 * Plays the launcher's backend with one stored reply for most routes, which a test can replace
 * while the service runs. The constructor fills in the default replies and then registers handlers
 * that copy the current one out. Handlers and setters share lock_, so a request sees either the
 * old reply or the new one, never a mix. A stored reply serves every later request until it is
 * replaced.
 */
#include "fakes/game_backend.hpp"

namespace qlm::fakes {

nlohmann::json GameBackendFake::complete_policy() {
  // The JSON library reads a list of pairs that start with a string as an object and other lists
  // as arrays: logUpload becomes {"auto":false}, roles becomes ["player"].
  return {{"policyVersion", "2026-12-01"},
          {"roles", {"player"}},
          {"channel", "stable"},
          {"managedFeatureIds", {"guard.v2", "hub_music"}},
          {"logUpload", {{"auto", false}}},
          {"guardEnforcement", "enforce"},
          {"diagnosticsProfile", "standard"},
          {"coopHunts", true}};
}

GameBackendFake::GameBackendFake()
    : status_(FakeReply::json(200, R"({"online":true,"supportedBuildChangelist":647472})")),
      policy_(FakeReply::json(200, complete_policy().dump())),
      presence_(FakeReply::json(200, R"({"realm":null})")),
      runtime_release_(FakeReply::json(404, R"({"error":{"code":"NOT_FOUND"}})")),
      game_session_(FakeReply::json(503, R"({"error":{"code":"UNAVAILABLE"}})")) {
  on_prefix("GET", "/launcher/v1/runtime/", [this](const RecordedRequest&) {
    std::lock_guard guard(lock_);
    return runtime_release_;
  });
  on("POST", "/launcher/v1/game-sessions", [this](const RecordedRequest&) {
    std::function<void()> seen;
    {
      std::lock_guard guard(lock_);
      seen = session_seen_;
    }
    // Called with lock_ free, so the callback can use the setters itself. The reply is read
    // afterwards, so a set_game_session() made inside it already shapes this answer.
    if (seen) seen();
    std::lock_guard guard(lock_);
    return game_session_;
  });
  on("GET", "/launcher/v1/status", [this](const RecordedRequest&) {
    std::lock_guard guard(lock_);
    return status_;
  });
  on("GET", "/launcher/v1/policy", [this](const RecordedRequest&) {
    std::lock_guard guard(lock_);
    return policy_;
  });
  on_prefix("GET", "/launcher/v1/realms/by-name/", [this](const RecordedRequest& r) {
    // The rest of the path is the key: ".../by-name/alpha" looks up "alpha".
    const std::string name = r.path.substr(std::string("/launcher/v1/realms/by-name/").size());
    std::lock_guard guard(lock_);
    auto it = realms_.find(name);
    if (it == realms_.end()) return FakeReply::json(404, R"({"error":{"code":"REALM_NOT_FOUND"}})");
    return FakeReply::json(200, it->second.dump());
  });
  on("POST", "/launcher/v1/realms/presence/heartbeat", [this](const RecordedRequest&) {
    std::lock_guard guard(lock_);
    return presence_;
  });
  on("POST", "/launcher/v1/realms/presence/leave",
     [](const RecordedRequest&) { return FakeReply::json(204, ""); });
}

// The handlers use this class's members, which are gone before the base destructor runs, so
// serving must end here.
GameBackendFake::~GameBackendFake() { stop(); }

void GameBackendFake::set_status(FakeReply reply) {
  std::lock_guard guard(lock_);
  status_ = std::move(reply);
}
void GameBackendFake::set_policy(FakeReply reply) {
  std::lock_guard guard(lock_);
  policy_ = std::move(reply);
}
void GameBackendFake::set_realm(const std::string& name, nlohmann::json record) {
  std::lock_guard guard(lock_);
  realms_[name] = std::move(record);
}
void GameBackendFake::set_presence(FakeReply reply) {
  std::lock_guard guard(lock_);
  presence_ = std::move(reply);
}
void GameBackendFake::set_runtime_release(FakeReply reply) {
  std::lock_guard guard(lock_);
  runtime_release_ = std::move(reply);
}
void GameBackendFake::set_game_session(FakeReply reply) {
  std::lock_guard guard(lock_);
  game_session_ = std::move(reply);
}
// An empty function removes the callback.
void GameBackendFake::on_game_session(std::function<void()> seen) {
  std::lock_guard guard(lock_);
  session_seen_ = std::move(seen);
}

}  // namespace qlm::fakes
