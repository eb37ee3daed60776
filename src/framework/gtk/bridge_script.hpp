#pragma once
#include <string>
#include <string_view>

namespace qlm::fw::gtk {
// The page's bridge object `window.__QLM_BRIDGE__` for the window `label`, speaking the `ipc`
// scheme: a command is a POST of its JSON arguments to `ipc://localhost/COMMAND`. Events arrive
// through `window.__QLM_EVENT__(name, payloadJson)`, which the backend evaluates in the page.
std::string bridge_script(std::string_view label);

// The script that hands one event to the page's listeners.
std::string event_call(std::string_view event, std::string_view payload_json);
}  // namespace qlm::fw::gtk
