#pragma once
#include <string>

namespace qlm::fw::headless {
// The host script of every page: the window's zoom, which it applies to the page itself, the close
// of a script-opened browser window once its window is gone, and in the main page
// `window.__QLM_HOST__`: the host stream's prompts and windows for the interface (`subscribe`,
// `answerPrompt`, `windowAddress`).
std::string host_script();
}  // namespace qlm::fw::headless
