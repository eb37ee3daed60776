#pragma once
// Strict standard base64 (RFC 4648 alphabet, padded, zero trailing bits, no whitespace).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qlm-adopted-feed/result.hpp"
#include "qlm-adopted-feed/util.hpp"

namespace qlm::feed {

using Signature = std::array<std::uint8_t, 64>;

// The decoded bytes, or 10 when the text is longer than ceil(cap / 3) * 4 characters (tested
// before decoding) or decodes to more than cap bytes, or 23 when it is not strict base64.
[[nodiscard]] Result<Bytes> decode_base64_capped(std::string_view text, std::size_t cap);

// 64 signature bytes: 24 for a text over 88 characters, 23 when it does not decode, 24 when the
// decoded length is not 64.
[[nodiscard]] Result<Signature> decode_signature(std::string_view text);

}  // namespace qlm::feed
