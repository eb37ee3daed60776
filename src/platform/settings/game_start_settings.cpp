#include "platform/settings/game_start_settings.hpp"

namespace qlm::platform {

GameStartSettings game_start_settings() {
  GameStartSettings s;
  s.eos_sandbox_id = "grvwnd";
  s.eos_deployment_id = "6c0a3f1e9b2d47a58e1f0c9d3b7a2e64";
  return s;
}

}  // namespace qlm::platform
