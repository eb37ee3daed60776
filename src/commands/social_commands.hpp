#pragma once
#include <vector>

#include "framework/command.hpp"
#include "game_modules/social_protocol.hpp"

namespace qlm::commands {

// The sixteen social commands: five list reads, ten actions and native_social_hidden.
std::vector<fw::CommandDecl> social_commands();

// The shared action step, for the play flow's invite acceptance too: runs the operation with the
// call's `modules` and `social` states on the blocking pool, invalidates what it changed, and
// answers the value or the error record ({"code": "UNKNOWN", "status": 0} when the task faults).
[[nodiscard]] fw::CommandResult social_action_command(fw::Call& call,
                                                      game_modules::SocialOperation operation);

// The answer of a social command from a value or an error record.
[[nodiscard]] fw::CommandResult social_command_answer(
    const std::expected<fw::Json, game_modules::SocialError>& result);

}  // namespace qlm::commands
