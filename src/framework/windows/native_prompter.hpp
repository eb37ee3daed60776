#pragma once
// The launcher's prompts as the system's own dialogs: a confirmation as the task dialog, a
// folder prompt as the folder picker. The browser windows the launcher shows have no handle of
// its own to own them, so the dialogs have no owner window.
#include <expected>
#include <string>

#include "framework/prompt.hpp"

namespace qlm::fw::windows {

// Blocks until the player closes the dialog; failure (a text for the log) when none could be shown.
[[nodiscard]] std::expected<PromptAnswer, std::string> show_native_prompt(const PromptRequest& request);

}  // namespace qlm::fw::windows
