#include "qlmid/account_transport.hpp"

#include <charconv>

#include "platform/loopback_origin.hpp"
#include "platform/settings/service_settings.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::qlmid {

namespace {

platform::HttpMethod http_method(AccountMethod method) {
  switch (method) {
    case AccountMethod::Get:
      return platform::HttpMethod::Get;
    case AccountMethod::Post:
      return platform::HttpMethod::Post;
    case AccountMethod::Put:
      return platform::HttpMethod::Put;
    case AccountMethod::Delete:
      return platform::HttpMethod::Delete;
  }
  return platform::HttpMethod::Get;
}

// Wipes the sent body and bearer line however the exchange ends.
struct WipedRequestText {
  std::string body;
  std::string bearer_line;
  ~WipedRequestText() {
    wipe_text(body);
    wipe_text(bearer_line);
  }
};

}  // namespace

std::optional<std::uint64_t> parse_retry_after(std::string_view value) noexcept {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (!((byte >= 0x20 && byte <= 0x7E) || byte == '\t')) {
      return std::nullopt;
    }
  }
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
    value.remove_prefix(1);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
    value.remove_suffix(1);
  }
  if (value.starts_with('+')) {
    value.remove_prefix(1);
  }
  if (value.empty()) {
    return std::nullopt;
  }
  std::uint64_t seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc{} || end != value.data() + value.size()) {
    return std::nullopt;
  }
  return seconds;
}

[[nodiscard]] AccountResult<LauncherHttpClient> build_launcher_http_client(
    std::string_view base_address, platform::HttpClientOptions options) {
  options.allow_plain_http = platform::is_loopback_http_origin(base_address);
  options.body_limit = reply_body_limit;
  auto client = platform::HttpClient::create(std::move(options));
  if (!client) {
    return std::unexpected(account_error_from_message(client_code::internal));
  }
  return LauncherHttpClient{std::move(*client), std::string(base_address)};
}

[[nodiscard]] AccountResult<LauncherHttpClient> build_launcher_http_client(std::string_view base_address) {
  platform::HttpClientOptions options;
  options.user_agent = std::string(launcher_user_agent);
  options.connect_timeout = std::chrono::seconds(10);
  options.read_timeout = std::chrono::seconds(20);
  options.ca_bundle = platform::service_settings().ca_bundle;
  return build_launcher_http_client(base_address, std::move(options));
}

AccountResult<AccountResponse> HttpAccountTransport::send(const AccountRequest& request) const {
  platform::HttpRequest http;
  http.method = http_method(request.method);
  http.url = client_.base_address + request.path;
  http.headers.push_back({"Accept", "application/json", false});
  WipedRequestText text;
  if (request.bearer) {
    text.bearer_line = "Bearer ";
    text.bearer_line += request.bearer->reveal();
    http.headers.push_back({"Authorization", text.bearer_line, true});
  }
  if (request.language) {
    http.headers.push_back({"Accept-Language", *request.language, false});
  }
  if (request.body) {
    text.body = request.body->dump();
  } else if (request.method == AccountMethod::Post) {
    text.body = "{}";
  }
  if (request.body || request.method == AccountMethod::Post) {
    http.headers.push_back({"Content-Type", "application/json", false});
    http.body = text.body;
  }

  auto reply = client_.client->send(http);
  for (auto& header : http.headers) {
    if (header.sensitive) {
      wipe_text(header.value);
    }
  }
  if (!reply) {
    const bool too_large = reply.error().kind == platform::HttpFailureKind::BodyTooLarge;
    return std::unexpected(
        account_error_from_message(too_large ? client_code::bad_response : client_code::network));
  }
  AccountResponse response;
  response.status = static_cast<std::uint16_t>(reply->status);
  if (auto retry = reply->header("Retry-After")) {
    response.retry_after = parse_retry_after(*retry);
  }
  response.body = std::move(reply->body);
  return response;
}

AccountResult<AccountResponse> UnavailableAccountTransport::send(const AccountRequest&) const {
  return std::unexpected(account_error_from_message(client_code::internal));
}

}  // namespace qlm::qlmid
