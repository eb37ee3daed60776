#include "qlm-adopted-feed/base64.hpp"

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

Result<Bytes> decode_base64_capped(std::string_view text, std::size_t cap) {
  const std::size_t text_limit = (cap / 3 + (cap % 3 != 0 ? 1 : 0)) * 4;
  if (text.size() > text_limit) return fail(code::kTooLarge);
  if (text.size() % 4 != 0) return fail(code::kBase64);

  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    padding = 1;
    if (text[text.size() - 2] == '=') padding = 2;
  }
  const std::size_t data_chars = text.size() - padding;
  const std::size_t decoded_size = text.size() / 4 * 3 - padding;
  if (decoded_size > cap) return fail(code::kTooLarge);

  Bytes out;
  out.reserve(decoded_size);
  std::uint32_t accumulator = 0;
  unsigned bits = 0;
  for (std::size_t i = 0; i < data_chars; ++i) {
    const int value = sextet(text[i]);
    if (value < 0) return fail(code::kBase64);  // also an '=' before the padding
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(accumulator >> bits));
      accumulator &= (1u << bits) - 1;
    }
  }
  // The bits of the last character beyond the encoded bytes must be zero, so every byte string
  // has exactly one accepted text.
  if (accumulator != 0) return fail(code::kBase64);
  return out;
}

Result<Signature> decode_signature(std::string_view text) {
  if (text.size() > 88) return fail(code::kSignatureLength);
  auto bytes = decode_base64_capped(text, 66);  // 88 characters decode to at most 66 bytes
  if (!bytes) return fail(bytes.error() == code::kTooLarge ? code::kSignatureLength : bytes.error());
  if (bytes->size() != 64) return fail(code::kSignatureLength);
  Signature out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*bytes)[i];
  return out;
}

}  // namespace qlm::feed
