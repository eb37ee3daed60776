#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qlm::qlmid {

// The parsed facts of the account service's base address that the client needs.
// Interim: parsed with libcurl's URL parser until the shared URL parser lands; callers use
// only these two functions so the switch is one file.

// Trimmed, an http URL without user, password, query or fragment, path empty or "/", host
// 127.0.0.1 or localhost (any port). False for anything else, unparsable text included.
bool is_loopback_http_origin(std::string_view text);

// The host in ASCII lower case, with ":port" when the URL names a non-default port; none when
// the text does not parse as an absolute URL with a host.
std::optional<std::string> base_address_host_and_port(std::string_view text);

} // namespace qlm::qlmid
