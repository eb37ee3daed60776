#pragma once
#include <string>
#include <string_view>

namespace qlm::fw::headless {
// The page's bridge object `window.__QLM_BRIDGE__` for the window `label`, speaking the headless
// host's protocol (commands as POST, events as one event stream, each with the window's token in
// the `X-QLM-Token` header), with the host script (host_script.hpp) inside it, so the token never
// leaves the script's own scope. `token` empty: the page's tab kept it from an earlier load of the
// same page (its session storage, which only this origin reads); else the page keeps it there.
// `page_path` is the page's own address, which replaces the spent one-time address in the history.
// `page_script`: the page's own script, run in the same scope (the question window's).
// `reload_init`: the window has an init script, which a reload of its page (no token given) asks
// the key for with the tab's token.
std::string bridge_script(std::string_view label, std::string_view token, std::string_view page_path,
                          std::string_view page_script = {}, bool reload_init = false);
}  // namespace qlm::fw::headless
