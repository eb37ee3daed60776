#pragma once
#include <string>

namespace qlm::fw::headless {
// The host part of every page's bridge script (bridge_script.hpp puts it in its scope): the
// window's zoom, which it applies to the page itself, the close of a window's browser window once
// its window is gone, and in the main page `window.__QLM_HOST__`: the host stream's prompts and
// windows for the interface (`subscribe`, `answerPrompt`, `openWindow`).
std::string host_script();
}  // namespace qlm::fw::headless
