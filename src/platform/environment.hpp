#pragma once
// Reading the process environment. An empty value counts as unset, as it would on Windows.
#include <optional>
#include <string>
#include <string_view>

namespace qlm::platform {

std::optional<std::string> env_var(std::string_view name);

}  // namespace qlm::platform
