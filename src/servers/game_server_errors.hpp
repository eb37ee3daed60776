#pragma once
// A failed answer of a game server's launcher API as one launcher code: account restrictions
// first (with their dates in UTC), then the backend's error code through a fixed table, then a
// passed-on unknown code or the bare status.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"

namespace qlm::servers {

// A non-2xx answer (status and whole body) as a coded error; `fallback` names what was asked
// ("CORE_AUTH_HEALTH_CHECK" for the status probe).
app::CodedError map_auth_error_code(long status, std::string_view body, std::string_view fallback);
// Every code `map_auth_error_code` can answer, for the commands that pass its answer on.
std::vector<std::string_view> auth_error_codes();

// Deactivation, suspension or permanent ban named by the body; none otherwise.
std::optional<app::CodedError> map_account_restriction_error(std::string_view body);

// At most 40 bytes, holds "T", and only digits and "+-.:TZ".
bool is_plausible_timestamp(std::string_view text) noexcept;

struct UtcMinute {
  int year, month, day, hour, minute;
};
// An RFC 3339 date-time converted to UTC; none when it does not parse or its UTC form leaves
// the years 0000 to 9999.
std::optional<UtcMinute> parse_rfc3339_utc(std::string_view text);

// The launcher code of a backend code from the table; none when the table does not have it.
std::optional<std::string_view> launcher_code_for(std::string_view backend_code) noexcept;

}  // namespace qlm::servers
