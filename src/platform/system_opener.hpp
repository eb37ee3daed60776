#pragma once
// Opens an address with the desktop's handler (`xdg-open`), started directly with the address as
// its one argument: no shell ever sees it.
#include <expected>
#include <string>
#include <string_view>

namespace qlm::platform {
std::expected<void, std::string> open_with_system_handler(std::string_view url);
}  // namespace qlm::platform
