#include "play/server_game_sessions.hpp"

#include <map>
#include <mutex>
#include <string>

#include "servers/server_model.hpp"

namespace qlm::play {
namespace {

struct ServerGameSessions {
  std::mutex lock;
  std::map<std::string, std::string, std::less<>> entries;
};
ServerGameSessions& server_game_sessions() {
  static auto* sessions = new ServerGameSessions();
  return *sessions;
}

}  // namespace

void note_session_server(std::optional<std::string_view> server_id) {
  auto& sessions = server_game_sessions();
  std::lock_guard lock(sessions.lock);
  if (auto it = sessions.entries.find(server_id.value_or(servers::kOfficialId)); it != sessions.entries.end())
    sessions.entries.erase(it);
}

}  // namespace qlm::play
