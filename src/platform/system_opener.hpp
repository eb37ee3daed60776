#pragma once
// Opens an address with the desktop's handler (`xdg-open`), started directly with the address as
// its one argument: no shell ever sees it.
#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::platform {

// What the handler is given for `target`: a web address as the serialised form of its parse
// with the launcher's URL parser (the form every check of it looked at, never the raw text), an
// absolute local path as it is; none for anything else, which is never handed over.
std::optional<std::string> system_handler_argument(std::string_view target);

// Starts the handler and waits for it to finish; an error when it cannot start or fails.
[[nodiscard]] std::expected<void, std::string> open_with_system_handler(std::string_view url);

// The two halves, for callers that must not wait (a window's main thread): start, then wait
// elsewhere.
[[nodiscard]] std::expected<pid_t, std::string> start_system_handler(std::string_view url);
[[nodiscard]] std::expected<void, std::string> wait_system_handler(pid_t pid);

}  // namespace qlm::platform
