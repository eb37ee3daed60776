#pragma once
// A TLS fake of a game server's launcher API (/launcher/v1/): the status and policy requests of
// a local server, the realm directory (realms by name), realm presence (heartbeat, leave), and
// the direct start's runtime release and game session.
// Each route answers its current reply unless a reply was scripted for it; every request is
// recorded.
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "fakes/fake_service.hpp"

namespace qlm::fakes {

class GameBackendFake : public FakeService {
 public:
  GameBackendFake();
  ~GameBackendFake() override;

  // GET /launcher/v1/status; {"online":true,"supportedBuildChangelist":647472} at first.
  void set_status(FakeReply reply);
  // GET /launcher/v1/policy; a complete policy at first, for any bearer.
  void set_policy(FakeReply reply);
  // GET /launcher/v1/realms/by-name/NAME answers the realm's record; unknown names 404.
  void set_realm(const std::string& name, nlohmann::json record);
  // POST .../presence/heartbeat; {"realm":null} at first. The leave answers 204.
  void set_presence(FakeReply reply);
  // GET /launcher/v1/runtime/CHANNEL/windows-x86_64; 404 at first.
  void set_runtime_release(FakeReply reply);
  // POST /launcher/v1/game-sessions; 503 at first.
  void set_game_session(FakeReply reply);
  // Called as each game-session request arrives, before it is answered (a test looks at the
  // launcher while it waits for its session).
  void on_game_session(std::function<void()> seen);

  static nlohmann::json complete_policy();

 private:
  mutable std::mutex lock_;
  FakeReply status_, policy_, presence_, runtime_release_, game_session_;
  std::map<std::string, nlohmann::json> realms_;
  std::function<void()> session_seen_;
};

}  // namespace qlm::fakes
