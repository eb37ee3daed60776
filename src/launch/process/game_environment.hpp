#pragma once
// The environment of a directly started game: the launcher's own, less nine names that only the
// launcher may set (compared without ASCII case), plus the runtime profile, the backend address
// and the game session's voice identifiers, sorted by lower-cased name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch/process/environment_entry.hpp"
#include "qlmid/game_session_response.hpp"

namespace qlm::launch {

struct GameStartEnvironment {
  std::string runtime_profile;                  // "production" or "development"
  std::string server_id;                        // "official" for the official server
  std::optional<std::string> backend_base;      // the game backend for this server
  std::optional<qlmid::EosVoiceIds> eos_voice;  // the game session's voice service ids
};

// An entry's name is the variable's name in lower case: the game's block is ordered by it.
// None for the nine names the launcher sets itself.
std::optional<EnvironmentEntry> filter_game_environment(std::string_view name, std::string_view value);
// The kept entries of an environment block ("NAME=VALUE" strings), in its order.
std::vector<EnvironmentEntry> collect_game_environment(const std::vector<std::string>& block);
// Whether a voice identifier may be passed on: 1 to 255 bytes of letters, digits and "+-./=_~".
bool is_voice_id_value(std::string_view value);

// The game's block: the kept entries, the added ones, sorted by sort key (stable).
std::vector<std::string> game_environment_block(const std::vector<std::string>& launcher_block,
                                                const GameStartEnvironment& env);

}  // namespace qlm::launch
