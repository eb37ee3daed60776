#pragma once
// What a program the launcher starts and hands the player's machine to (the starter of Play,
// the installer of an update) inherits of the launcher's environment: everything but the
// launcher's own variables, whose names begin (ASCII letters compared without case) with
// "QLM_", "ASHVEIL_", "WEBVIEW2_" or the web view's "WEBKIT_". The game's own direct start keeps
// its own rule (game_environment.hpp).
#include <string>
#include <string_view>
#include <vector>

namespace qlm::platform {

// The launcher's environment as "NAME=VALUE" strings, in its order.
std::vector<std::string> launcher_environment();

// Whether a variable of that name stays with the launcher.
bool is_launcher_variable(std::string_view name);

// The kept entries of `block` (entries without a name are dropped too), sorted by name (bytes).
std::vector<std::string> child_environment(const std::vector<std::string>& block);

}  // namespace qlm::platform
