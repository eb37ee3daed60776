#pragma once
// What the interface shows of each known game: installed, running, and the update controller's
// view of it. Never fails: a step that cannot be done falls back.
#include <optional>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/json.hpp"

namespace qlm::play {

struct GameStateRecord {
  std::string game_id;
  bool installed = false;
  bool running = false;
  std::optional<fw::Json> update;  // left out when absent
};

// Runs on a command task; each of its file-system and process steps runs as one blocking task.
std::vector<GameStateRecord> game_state_of(fw::App& app);

// [{gameId, installed, running, update?}] in catalog order.
fw::Json serialize_game_states_result(const std::vector<GameStateRecord>& records);

}  // namespace qlm::play
