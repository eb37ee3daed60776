/*
 * Turns an accepted party invite into a play outcome for the interface. party_invite_launch reads
 * the join state from the answer, looks whether the game already runs and only then enters
 * run_play_flow. Its ways out all return a small state object, so a refused launch is data for the
 * caller, not an error.
 */
#include "play/party_invite_play.hpp"

#include "launch/adapters/adapter_records.hpp"
#include "overlay/update_state.hpp"
#include "play/game_states.hpp"
#include "play/play_flow.hpp"

namespace qlm::play {

fw::Json play_state_payload(std::string_view state, const std::optional<std::string>& code) {
  fw::Json out = fw::Json::object();
  out["state"] = std::string(state);
  if (code) out["code"] = *code;
  return out;
}

// Checks the type at each level before going deeper, so a missing or malformed member gives
// "unknown" instead of a JSON type error.
std::string invite_join_state(const fw::Json& acceptance) {
  if (!acceptance.is_object()) return "unknown";
  const auto join = acceptance.find("join");
  if (join == acceptance.end() || !join->is_object()) return "unknown";
  const auto state = join->find("state");
  if (state == join->end() || !state->is_string()) return "unknown";
  return state->get<std::string>();
}

fw::Json party_invite_launch(fw::App& app, const fw::Json& acceptance) {
  if (invite_join_state(acceptance) != "waitingGame") return play_state_payload("notNeeded");
  // The same read as the game states (it also starts the run watcher when the game runs).
  for (const auto& record : game_state_of(app.link(), app.states().get<overlay::UpdateState>()))
    if (record.game_id == launch::kGravewindId && record.running) return play_state_payload("running");
  auto played = run_play_flow(app, launch::kGravewindId);
  if (!played) return play_state_payload("failed", played.error().text());
  return play_state_payload("started");
}

}  // namespace qlm::play
