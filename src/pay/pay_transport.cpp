/*
 * Sends a PayRequest over the HTTP client and gives back a bounded PayResponse. The path and
 * header values are checked before any traffic, and an answer of any status counts as a successful
 * send. Judging the status is left to expect_status, which a caller runs on the answer next. Since
 * bodies and the bearer may be sensitive, the buffers holding them are overwritten once used,
 * including those left behind by moves.
 */
#include "pay/pay_transport.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <limits>

#include "qlmid/wipe.hpp"

namespace qlm::pay {

PayResponse::PayResponse(PayResponse&& other) noexcept
    : status(other.status), retry_after_secs(other.retry_after_secs), body(std::move(other.body)) {
  // Moving a short string copies its characters out of the object's inner buffer, so the source
  // can still hold them afterwards.
  platform::wipe_string(other.body);
}

PayResponse& PayResponse::operator=(PayResponse&& other) noexcept {
  // Without this check a self-assignment would wipe the body it is meant to keep.
  if (this != &other) {
    // The old body goes first, because the move below may release its buffer with the text still
    // in it.
    platform::wipe_string(body);
    status = other.status;
    retry_after_secs = other.retry_after_secs;
    body = std::move(other.body);
    platform::wipe_string(other.body);
  }
  return *this;
}

PayResponse::~PayResponse() { platform::wipe_string(body); }

PayResult<PayResponse> UnavailablePayTransport::send(const PayRequest&) {
  return std::unexpected(pay_error_message(pay_code::unavailable));
}

bool is_valid_pay_path(std::string_view path) noexcept {
  if (path.size() < 4 || path.size() > 256) return false;
  const bool v1 = path.starts_with("/v1/");
  const bool well_known = path.size() >= 13 && path.starts_with("/.well-known/");
  if (!v1 && !well_known) return false;
  // The percent sign is not in the set, so escaped characters are refused along with spaces and
  // fragments.
  for (const char c : path) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '&' ||
                    c == '-' || c == '.' || c == '/' || c == '=' || c == '?' || c == '_';
    if (!ok) return false;
  }
  // Two dots are refused anywhere, so "/v1/a..b" fails as well as "/v1/../x".
  return path.find("..") == std::string_view::npos;
}

std::optional<std::uint64_t> parse_retry_after(std::string_view value) noexcept {
  for (const char c : value) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 0x20 || b > 0x7E)) return std::nullopt;
  }
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // One plus sign is accepted: "+5" gives 5, while "++5" and a lone "+" give none.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t out = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so the sum cannot wrap. With out at 1844674407370955161 a next
    // digit 5 still fits and gives the 64-bit maximum, while 6 gives none.
    if (out > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    out = out * 10 + digit;
  }
  return out;
}

HttpPayTransport::HttpPayTransport(std::string base_url, std::shared_ptr<platform::HttpClient> client)
    : base_url_(std::move(base_url)), client_(std::move(client)) {}

// Returns an error only for a refused request, a transport failure or an oversized body. A 404 or
// 500 comes back as a PayResponse.
PayResult<PayResponse> HttpPayTransport::send(const PayRequest& request) {
  if (!is_valid_pay_path(request.path)) return std::unexpected(pay_error_message(pay_code::invalid_input));

  platform::HttpRequest http;
  http.url = base_url_ + request.path;
  switch (request.method) {
    case PayMethod::Get:
      http.method = platform::HttpMethod::Get;
      break;
    case PayMethod::Post:
      http.method = platform::HttpMethod::Post;
      break;
    case PayMethod::Put:
      http.method = platform::HttpMethod::Put;
      break;
    case PayMethod::Delete:
      http.method = platform::HttpMethod::Delete;
      break;
  }
  http.headers.push_back({"accept", "application/json", false});
  if (request.bearer) {
    std::string value = "Bearer ";
    value.append(request.bearer->reveal());
    if (!platform::is_valid_header_value(value)) {
      platform::wipe_string(value);
      return std::unexpected(pay_error_message(pay_code::invalid_input));
    }
    // The sensitive flag set here is what selects this header for wiping after the send.
    http.headers.push_back({"authorization", std::move(value), true});
  }
  if (request.idempotency_key) {
    if (!platform::is_valid_header_value(*request.idempotency_key))
      return std::unexpected(pay_error_message(pay_code::invalid_input));
    http.headers.push_back({"Idempotency-Key", *request.idempotency_key, false});
  }
  // Declared outside the block so that the text lives through the send and can be wiped after it.
  std::string body_text;
  if (request.body) {
    // The strict handler throws on text that is not valid UTF-8 instead of replacing the bad
    // bytes.
    body_text = request.body->dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    http.headers.push_back({"content-type", "application/json", false});
    http.body = body_text;
  }
  auto answer = client_->send(http);
  // The bodies may hold a card token or an e-mail address.
  platform::wipe_string(body_text);
  for (auto& header : http.headers)
    if (header.sensitive) platform::wipe_string(header.value);
  if (!answer) {
    // Both resulting codes count as uncertain in is_uncertain_outcome, since the service may have
    // acted on the request before the answer was lost.
    switch (answer.error().kind) {
      case platform::HttpFailureKind::BodyTooLarge:
        return std::unexpected(pay_error_message(pay_code::bad_response));
      case platform::HttpFailureKind::BodyRead:
      case platform::HttpFailureKind::Network:
        return std::unexpected(pay_error_message(pay_code::network));
    }
  }
  PayResponse response;
  response.status = static_cast<std::uint16_t>(answer->status);
  // A header that is not whole seconds leaves the field empty and does not fail the answer.
  if (const auto value = answer->header("retry-after")) response.retry_after_secs = parse_retry_after(*value);
  response.body = std::move(answer->body);
  platform::wipe_string(answer->body);
  if (response.body.size() > max_pay_body_bytes)
    return std::unexpected(pay_error_message(pay_code::bad_response));
  return response;
}

// Trailing slashes are cut from the base URL because each accepted path starts with its own.
[[nodiscard]] PayResult<std::shared_ptr<PayTransport>> build_pay_agent(std::string base_url,
                                                                       std::optional<std::string> ca_bundle) {
  platform::HttpClientOptions options;
  options.user_agent = std::string(pay_user_agent);
  options.connect_timeout = std::chrono::seconds(10);
  options.read_timeout = std::chrono::seconds(25);
  // The total limit equals the read limit, so time spent connecting shortens what is left for the
  // answer.
  options.total_timeout = std::chrono::seconds(25);
  options.body_limit = max_pay_body_bytes;
  options.ca_bundle = std::move(ca_bundle);
  while (!base_url.empty() && base_url.back() == '/') base_url.pop_back();
  auto client = platform::HttpClient::create(std::move(options));
  if (!client) return std::unexpected(pay_error_message(pay_code::unavailable));
  return std::make_shared<HttpPayTransport>(std::move(base_url), std::move(*client));
}

[[nodiscard]] PayResult<PayResponse> expect_status(PayResponse response,
                                                   std::initializer_list<std::uint16_t> expected) {
  if (std::find(expected.begin(), expected.end(), response.status) != expected.end()) return response;
  // An unlisted 2xx is no service error, yet the reply is not the one the caller can decode. With
  // only 200 expected, a 204 gives PAY_BAD_RESPONSE, which counts as uncertain because the service
  // did accept the request.
  if (response.status >= 200 && response.status <= 299)
    return std::unexpected(pay_error_message(pay_code::bad_response));
  PayError error = map_pay_server_error(response.status, response.body, response.retry_after_secs);
  return std::unexpected(std::move(error));  // `response` wipes its body on the way out
}

std::string new_idempotency_key() {
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // Puts the version 4 in the high half of byte 6 and keeps the low half random: 0xAB becomes
  // 0x4B.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  // Sets the top two bits to 10, the UUID variant: 0xFF becomes 0xBF, so this group starts with 8,
  // 9, a or b.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A dash goes before bytes 4, 6, 8 and 10, which gives groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace qlm::pay
