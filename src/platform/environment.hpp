#pragma once
// Reading the process environment. An empty value counts as unset, as it would on Windows.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::platform {

std::optional<std::string> env_var(std::string_view name);

// The whole environment as "NAME=VALUE" entries (UTF-8), in the system's order.
std::vector<std::string> environment_entries();

}  // namespace qlm::platform
