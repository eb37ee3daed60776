#include "qlmid/oauth.hpp"

#include <sodium.h>

#include <array>
#include <vector>

#include "platform/settings/launcher_settings.hpp"
#include "platform/url.hpp"
#include "qlmid/reply_codec.hpp"

namespace qlm::qlmid {

namespace {

struct OAuthStartResponse {
  std::string authorization_url;
};

}  // namespace
}  // namespace qlm::qlmid

template <>
struct qlm::app::RecordForm<qlm::qlmid::OAuthStartResponse> {
  static constexpr std::string_view name = "OAuthStartResponse";
  static constexpr bool strict = false;
  static constexpr ArrayForm arrays = ArrayForm::exact;
  static constexpr auto fields =
      std::tuple{field("authorization_url", &qlm::qlmid::OAuthStartResponse::authorization_url)};
};

namespace qlm::qlmid {

namespace {

std::string base64url(const unsigned char* bytes, std::size_t size) {
  std::string out(sodium_base64_encoded_len(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// application/x-www-form-urlencoded: "+" is a space, a well-formed "%XX" a byte.
std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    pairs.emplace_back(form_decode(piece.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : form_decode(piece.substr(eq + 1)));
  }
  return pairs;
}

struct AuthorizeEndpoint {
  std::string host;
  std::string_view path;
};

std::optional<AuthorizeEndpoint> authorize_endpoint(std::string_view provider) {
  const auto settings = platform::launcher_settings();
  if (provider == "discord") return AuthorizeEndpoint{settings.discord_authorize_host, "/oauth2/authorize"};
  if (provider == "google") return AuthorizeEndpoint{settings.google_authorize_host, "/o/oauth2/v2/auth"};
  return std::nullopt;
}

}  // namespace

bool is_oauth_provider(std::string_view provider) noexcept {
  return provider == "google" || provider == "discord";
}

std::string random_verifier() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::string text = base64url(bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return text;
}

std::string random_state_token() { return random_verifier(); }

std::string pkce_challenge(std::string_view verifier) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  return base64url(digest.data(), digest.size());
}

PkcePair pkce_pair() {
  std::string verifier = random_verifier();
  std::string challenge = pkce_challenge(verifier);
  return PkcePair{platform::SecretText(std::move(verifier)), std::move(challenge)};
}

[[nodiscard]] AccountResult<std::string> check_authorization_url(
    const AccountResponse& reply, std::string_view provider,
    const std::optional<std::string>& redirect_base) {
  auto decoded = decode_reply<OAuthStartResponse>(reply);
  if (!decoded) return std::unexpected(decoded.error());
  const auto endpoint = authorize_endpoint(provider);
  const auto url = platform::parse_url(decoded->authorization_url);
  const bool endpoint_ok = endpoint && url && url->scheme == "https" && url->username.empty() &&
                           url->password.empty() && !url->port && !url->fragment &&
                           url->host == endpoint->host && url->path == endpoint->path;
  if (!endpoint_ok) return std::unexpected(bad_response_error());
  if (redirect_base) {
    const std::string prefix = *redirect_base + "/";
    int redirects = 0;
    bool matches = false;
    for (const auto& [name, value] : form_pairs(url->query.value_or(""))) {
      if (name != "redirect_uri") continue;
      ++redirects;
      matches = value.starts_with(prefix);
    }
    if (redirects != 1 || !matches) return std::unexpected(bad_response_error());
  }
  return std::move(decoded->authorization_url);
}

PendingOAuthStart begin_oauth_start(std::string_view redirect_uri) {
  PkcePair pkce = pkce_pair();
  std::string state = random_state_token();
  nlohmann::json body = {{"code_challenge", pkce.challenge},
                         {"code_challenge_method", "S256"},
                         {"redirect_uri", redirect_uri},
                         {"state", state}};
  return PendingOAuthStart{std::move(pkce), std::move(state), std::move(body)};
}

[[nodiscard]] AccountResult<OAuthStart> finish_oauth_start(const AccountResponse& reply,
                                                           std::string_view provider,
                                                           const std::optional<std::string>& redirect_base,
                                                           PendingOAuthStart pending) {
  auto address = check_authorization_url(reply, provider, redirect_base);
  if (!address) return std::unexpected(address.error());
  return OAuthStart{std::move(*address), std::move(pending.state), std::move(pending.pkce.verifier)};
}

}  // namespace qlm::qlmid
