#pragma once
#include <string_view>

namespace qlm::platform {

// Yes only for a plain-HTTP address on this machine: scheme http, host exactly 127.0.0.1 or
// localhost (after URL parsing), any port, no user info, query or fragment, path empty or "/".
bool is_loopback_http_origin(std::string_view text);

}  // namespace qlm::platform
