#pragma once
// What an accepted party invite starts: when the social service says the player must enter the
// game to join, the game is started unless it already runs. The outcome travels to the
// interface as the acceptance's member "launch"; a failed start never fails the acceptance.
#include <optional>
#include <string>
#include <string_view>

#include "framework/app.hpp"
#include "framework/json.hpp"

namespace qlm::play {

// {"state": state} or {"state": state, "code": code}.
fw::Json play_state_payload(std::string_view state, const std::optional<std::string>& code = std::nullopt);

// The join state of an acceptance answer: its "join"."state" text, else "unknown".
std::string invite_join_state(const fw::Json& acceptance);

// The launch stage for an acceptance answer: "notNeeded" unless the join waits for the game;
// then "running" when the game (or its launch) runs, else the play flow's "started" or
// "failed" with its code. Runs on a command task; its steps run as blocking tasks.
fw::Json party_invite_launch(fw::App& app, const fw::Json& acceptance);

}  // namespace qlm::play
