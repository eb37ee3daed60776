#pragma once
// The rules every module answer passes before anything of it reaches the interface: single-line
// and body texts, identifiers, timestamps, locale tags, the language match, the address rule for
// links, and the reading of Retry-After. Pure functions of their input.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url.hpp"

namespace qlm::game_modules {

// A JSON string of at most `limit` scalar values: format characters removed, controls as
// spaces, white-space runs as one space, trimmed. None when not a string, too long or empty.
std::optional<std::string> clean_line_text(const nlohmann::json& value, std::size_t limit);
// A JSON string of at most `limit` scalar values: CR LF and CR as LF, direction controls removed,
// a tab as two spaces, other controls dropped. Nothing trimmed; empty allowed.
std::optional<std::string> clean_body_text(const nlohmann::json& value, std::size_t limit);
// 1 to 64 bytes of ASCII letters, digits, ".", "_" and "-".
std::optional<std::string> check_module_id(const nlohmann::json& value);
// At most 40 characters and an RFC 3339 date-time, kept as received.
std::optional<std::string> check_module_timestamp(const nlohmann::json& value);
// The top-level "locale" of an answer object: at most 35 characters of "-"-separated subtags,
// the first 2-3 ASCII letters, the others 1-8 letters or digits.
std::optional<std::string> read_answer_locale(const nlohmann::json& answer);
// Whether an answer in `answer_locale` suits the interface locale `requested`.
bool same_language(std::string_view requested, const std::optional<std::string>& answer_locale);

// The text as an address that may be shown as a link and opened: at most 2048 characters,
// lower-case "https://", no control, white space, backslash or direction control, a domain host
// that is not localhost, no user name or password.
std::optional<platform::Url> check_module_url(std::string_view text);
// A character that no such address may hold: a control, white space, backslash or direction control.
bool refused_in_module_url(char32_t c) noexcept;
// The normalised address of an accepted text.
std::optional<std::string> module_url_text(std::string_view text);
// The site of a normalised address: the host, with ":" and the port when it is not the default.
std::string url_host_port(const platform::Url& url);

// Seconds to wait from a Retry-After text: 60 when absent or not a plain decimal number (an
// optional "+", no overflow), 1 for 0, at most 3600.
std::uint64_t parse_retry_after(std::optional<std::string_view> header);
// A plain unsigned decimal number with an optional leading "+" (no sign alone, no overflow).
std::optional<std::uint64_t> parse_decimal_seconds(std::string_view text);

}  // namespace qlm::game_modules
