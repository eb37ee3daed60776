#pragma once
// Text helpers of the log files: the line timestamp, the single-line sanitiser and the scrubber
// that keeps secrets out of logged texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace qlm::app {

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC (proleptic Gregorian).
std::string format_log_timestamp(std::int64_t seconds, std::uint32_t millis);

// Every control or invisible format character becomes one space; nothing else changes.
// A byte that is not valid UTF-8 becomes U+FFFD, so a log line stays valid UTF-8.
std::string sanitize_log_text(std::string_view text);

// Removes credentials from a text bound for a log: user info, query and fragment of URLs,
// the value after "Bearer "/"Basic ", the values of password, token, secret, ticket and code
// fields in any spelling (snake_case, camelCase, headers; quoted or not), and every text of the
// account service's token shapes wherever it stands.
std::string redact_log_secrets(std::string_view text);

}  // namespace qlm::app
