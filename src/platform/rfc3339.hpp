#pragma once
// The one check of RFC 3339 date-times shared by the readers of service replies.
#include <string_view>

namespace qlm::platform {

// At most 40 bytes and an RFC 3339 date-time ("T" or "t", a fraction of any length, "Z", "z" or
// a numeric offset); calendar days and clock ranges are checked, leap seconds allowed.
bool is_rfc3339_time(std::string_view text) noexcept;

}  // namespace qlm::platform
