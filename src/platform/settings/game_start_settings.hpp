#pragma once
// The game's own identifiers that a direct start passes on its command line.
#include <string>

namespace qlm::platform {

struct GameStartSettings {
  std::string eos_sandbox_id;     // six lower-case letters
  std::string eos_deployment_id;  // 32 lower-case hexadecimal digits
};

GameStartSettings game_start_settings();

}  // namespace qlm::platform
