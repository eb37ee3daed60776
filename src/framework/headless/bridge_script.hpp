#pragma once
#include <string>
#include <string_view>

namespace qlm::fw::headless {
// The page's bridge object `window.__QLM_BRIDGE__` for the window `label`, speaking the headless
// host's protocol (commands as POST, events as one event stream). Pages of one origin share
// cookies across ports, so the bridge carries its window's token in a header rather than rely on
// the cookie alone.
std::string bridge_script(std::string_view label, std::string_view token);
}  // namespace qlm::fw::headless
