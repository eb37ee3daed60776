/*
 * Reads minisign public keys and checks signature files against them with libsodium. Keys and
 * signatures may come as plain text or wrapped once more in base64; both forms are brought to text
 * and split into lines before their fields are decoded. Verification goes from cheap to costly:
 * layout, sizes, algorithm and key id, then the signature over the message, and last the one that
 * covers the trusted comment. The first step that fails ends it with its own message.
 */
#include "platform/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace qlm::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool ready() {
  // `sodium_init` gives 0 the first time, 1 when already done and -1 on failure. The static runs
  // it once, even with several threads calling.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::optional<Bytes> from_base64(std::string_view text) {
  if (!ready() || text.empty()) return std::nullopt;
  // Base64 turns four characters into three bytes, so the text's own length is ample room; the
  // buffer is cut to the real length afterwards.
  Bytes out(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder may stop early and still succeed, so the end is compared
  // with the end of the text. No characters are ignored: a line break inside the text is refused.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// Only the line terminator goes: a trusted comment is signed with every byte it has.
std::string_view without_terminator(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Blanks around a base64 text are not part of it.
std::string_view trim_blank(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
    text.remove_suffix(1);
  return text;
}

// The lines are views into `text`, whose storage must outlive them; both callers keep the string
// in a local for that reason. Empty lines at the end are dropped so that the callers can insist on
// an exact count, while one in the middle still counts.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(without_terminator(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The text itself when it is a minisign file, else the text its base64 decodes to.
std::optional<std::string> file_text(std::string_view text) {
  if (text.starts_with("untrusted comment:")) return std::string(text);
  auto decoded = from_base64(trim_blank(text));
  if (!decoded) return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

}  // namespace

[[nodiscard]] std::expected<MinisignKey, std::string> parse_minisign_public_key(std::string_view text) {
  std::optional<Bytes> raw;
  // Tries the bare key line first. Its 42 bytes are 2 of algorithm, 8 of key id and 32 of key; any
  // other size sends the text on to be read as a whole key file, plain or in base64.
  if (!text.starts_with("untrusted comment:")) raw = from_base64(trim_blank(text));
  if (!raw || raw->size() != 42) {
    auto whole = file_text(text);
    if (!whole) return std::unexpected(std::string("the public key is not base64"));
    const auto lines = lines_of(*whole);
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:"))
      return std::unexpected(std::string("the public key is not a minisign key"));
    raw = from_base64(trim_blank(lines[1]));
  }
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::unexpected(std::string("the public key is not an Ed25519 minisign key"));
  MinisignKey key;
  // Bytes 2 to 9 are the key id and 10 to 41 the key; the size test above keeps both copies within
  // their arrays.
  std::copy(raw->begin() + 2, raw->begin() + 10, key.key_id.begin());
  std::copy(raw->begin() + 10, raw->end(), key.public_key.begin());
  return key;
}

[[nodiscard]] std::expected<void, std::string> verify_minisign(const MinisignKey& key,
                                                               std::string_view signature,
                                                               std::span<const std::uint8_t> message) {
  auto text = file_text(signature);
  if (!text) return std::unexpected(std::string("the signature is not base64"));
  const auto lines = lines_of(*text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with("trusted comment: "))
    return std::unexpected(std::string("the signature is not a minisign signature"));
  auto sig = from_base64(trim_blank(lines[1]));
  auto global = from_base64(trim_blank(lines[3]));
  // The signature is 2 bytes of algorithm, 8 of key id and 64 of Ed25519 signature, 74 in all; the
  // global one is the bare 64.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return std::unexpected(std::string("the signature has the wrong size"));
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd'))
    return std::unexpected(std::string("the signature's algorithm is unknown"));
  // The id is no proof, it merely names the key; comparing it here gives a clearer error than a
  // failed verification would.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig->begin() + 2))
    return std::unexpected(std::string("the signature was made with another key"));
  // Points into `sig`, which must stay unchanged until the last check.
  const std::uint8_t* signature_bytes = sig->data() + 10;
  if (!ready()) return std::unexpected(std::string("the signature library is unavailable"));
  int checked = -1;
  if (prehashed) {
    // The full 64 bytes of BLAKE2b, without a key; another digest length would give a different
    // hash and fail good signatures.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    checked =
        crypto_sign_verify_detached(signature_bytes, digest.data(), digest.size(), key.public_key.data());
  } else {
    checked =
        crypto_sign_verify_detached(signature_bytes, message.data(), message.size(), key.public_key.data());
  }
  if (checked != 0) return std::unexpected(std::string("the signature does not verify"));
  const std::string_view trusted = lines[2].substr(std::string_view("trusted comment: ").size());
  // The global signature covers the 64 signature bytes followed by the comment's text without its
  // prefix, so a 10-byte comment makes 74 bytes. This ties the comment to this very signature: one
  // taken from another file fails.
  Bytes covered(signature_bytes, signature_bytes + 64);
  covered.insert(covered.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), covered.data(), covered.size(), key.public_key.data()) != 0)
    return std::unexpected(std::string("the trusted comment's signature does not verify"));
  return {};
}

}  // namespace qlm::platform
