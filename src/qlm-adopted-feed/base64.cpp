#include "qlm-adopted-feed/base64.hpp"

#include <array>

#include "qlm-adopted-feed/feed_code.hpp"

namespace qlm::feed {
namespace {

constexpr auto kSextets = [] {
  std::array<std::int8_t, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 26; ++i) {
    t['A' + i] = static_cast<std::int8_t>(i);
    t['a' + i] = static_cast<std::int8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::int8_t>(52 + i);
  t['+'] = 62;
  t['/'] = 63;
  return t;
}();

int sextet(char c) { return kSextets[static_cast<std::uint8_t>(c)]; }

}  // namespace

[[nodiscard]] Result<Bytes> decode_base64_capped(std::string_view text, std::size_t cap) {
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

  Bytes out(decoded_size);
  std::size_t written = 0;
  std::size_t i = 0;
  // Whole groups of four data characters first, three bytes each, through plain pointers so the
  // byte stores do not force reloads.
  {
    const char* const src = text.data();
    std::uint8_t* const dst = out.data();
    std::size_t w = 0;
    for (; i + 4 <= data_chars; i += 4) {
      const int a = sextet(src[i]), b = sextet(src[i + 1]), c = sextet(src[i + 2]), d = sextet(src[i + 3]);
      if ((a | b | c | d) < 0) return fail(code::kBase64);
      const std::uint32_t v =
          (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(d);
      dst[w] = static_cast<std::uint8_t>(v >> 16);
      dst[w + 1] = static_cast<std::uint8_t>(v >> 8);
      dst[w + 2] = static_cast<std::uint8_t>(v);
      w += 3;
    }
    written = w;
  }
  std::uint32_t accumulator = 0;
  unsigned bits = 0;
  for (; i < data_chars; ++i) {
    const int value = sextet(text[i]);
    if (value < 0) return fail(code::kBase64);  // also an '=' before the padding
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[written++] = static_cast<std::uint8_t>(accumulator >> bits);
      accumulator &= (1u << bits) - 1;
    }
  }
  // The bits of the last character beyond the encoded bytes must be zero, so every byte string
  // has exactly one accepted text.
  if (accumulator != 0) return fail(code::kBase64);
  return out;
}

[[nodiscard]] Result<Signature> decode_signature(std::string_view text) {
  if (text.size() > 88) return fail(code::kSignatureLength);
  auto bytes = decode_base64_capped(text, 66);  // 88 characters decode to at most 66 bytes
  if (!bytes) return fail(bytes.error() == code::kTooLarge ? code::kSignatureLength : bytes.error());
  if (bytes->size() != 64) return fail(code::kSignatureLength);
  Signature out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*bytes)[i];
  return out;
}

}  // namespace qlm::feed
