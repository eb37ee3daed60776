#pragma once
// The value rules shared by every payment decoder. Comparisons are on bytes, case-sensitive.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pay/pay_error.hpp"

namespace qlm::pay {

// 36 bytes, lower-case hexadecimal in 8-4-4-4-12 groups, version 1 to 8, variant 8, 9, a or b.
bool is_uuid_form(std::string_view text) noexcept;
// 2 to 32 bytes, a-z first, then a-z, 0-9 or "-".
bool is_game_id_form(std::string_view text) noexcept;
// 1 to 32 bytes, a-z first, then a-z, 0-9, "_" or "-".
bool is_slug_id(std::string_view text) noexcept;
// At most 40 bytes and an RFC 3339 date-time.
bool is_rfc3339_time(std::string_view text) noexcept;
bool is_optional_rfc3339_time(const std::optional<std::string>& text) noexcept;
// 1 to 12 digits (no leading zero unless "0"), ".", exactly 6 digits.
bool is_usdt_amount(std::string_view text) noexcept;
// 34 bytes, "T" first, every byte of the base58 alphabet; no checksum.
bool is_tron_address_shape(std::string_view text) noexcept;
// The credits of a donation package id ("d30" gives 30); none for anything but the six ids.
std::optional<std::uint64_t> package_credits(std::string_view id) noexcept;
// 1 to 128 bytes of A-Z, a-z, 0-9, "-", "_".
bool is_cursor_form(std::string_view text) noexcept;
// The cursor when absent or in its form; otherwise PAY_BAD_RESPONSE.
[[nodiscard]] PayResult<std::optional<std::string>> check_next_cursor(
    const std::optional<std::string>& cursor);

// The text when it is one of `known`, else `fallback` (the returned text is one of the fixed words).
std::string normalize_state(std::string_view state, std::span<const std::string_view> known,
                            std::string_view fallback = "processing");

// The error of every refused reply.
inline PayError bad_response() { return pay_error_message(pay_code::bad_response); }

}  // namespace qlm::pay
