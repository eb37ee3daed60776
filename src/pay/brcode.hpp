#pragma once
// PIX BR Codes (the EMV merchant-presented payload of a charge): the TLV fields, the CRC-16, and
// the checks a charge must pass before the launcher shows it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::pay {

// One field: two ASCII digits of id and 1 to 99 bytes of value, both views into the parsed text.
struct EmvField {
  std::string_view id;
  std::string_view value;
};

enum class BrCodeVerdict { Valid, Malformed, NotDynamicPix, WrongHost, WrongAmount };

inline constexpr std::size_t kMaxBrCodeBytes = 512;

// The fields in text order; none when any field is malformed. An empty text gives no fields.
std::optional<std::vector<EmvField>> parse_emv_tlv(std::string_view text);

// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection, no final XOR).
std::uint16_t crc16_ccitt_false(std::string_view bytes) noexcept;

// The amount field's value in centavos ("10", "10.5", "10.05"); none for any other form.
std::optional<std::uint64_t> parse_brcode_amount(std::string_view value);

// The host of the location URL (written without a scheme), a view into `value`.
std::optional<std::string_view> brcode_url_host(std::string_view value);

// Whether the text is a dynamic PIX charge in reais for Brazil, with a valid CRC, located on one
// of `qr_hosts` (ASCII case ignored) and asking exactly `expected_cents`.
BrCodeVerdict check_pix_brcode(std::string_view text, std::uint64_t expected_cents,
                               std::span<const std::string> qr_hosts);
// The same against the built-in receiving bank hosts.
BrCodeVerdict check_pix_brcode(std::string_view text, std::uint64_t expected_cents);

}  // namespace qlm::pay
