#pragma once
// What the interface shows of each known game: installed, running, and the update controller's
// view of it. Never fails: a step that cannot be done falls back.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_link.hpp"
#include "framework/json.hpp"
#include "overlay/update_state.hpp"

namespace qlm::play {

struct GameStateRecord {
  std::string game_id;
  bool installed = false;
  bool running = false;
  std::optional<fw::Json> update;  // left out when absent
};

// Runs on a command task; each of its file-system and process steps runs as one blocking task.
// `update` is the application's update state when it has one; nothing here reads the application,
// which may be gone before the task ends: the run watch it may start holds `link`.
std::vector<GameStateRecord> game_state_of(const std::shared_ptr<fw::AppLink>& link,
                                           const std::shared_ptr<overlay::UpdateState>& update);

// [{gameId, installed, running, update?}] in catalog order.
fw::Json serialize_game_states_result(const std::vector<GameStateRecord>& records);

}  // namespace qlm::play
