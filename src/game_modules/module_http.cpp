#include "game_modules/module_http.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "platform/settings/service_settings.hpp"
#include "platform/url.hpp"
#include "qlmid/account_transport.hpp"
#include "qlmid/loopback/captcha_receiver.hpp"

namespace qlm::game_modules {

std::expected<std::shared_ptr<platform::HttpClient>, platform::HttpError> SharedModuleClient::get() {
  {
    std::lock_guard lock(mutex_);
    if (client_) return client_;
  }
  platform::HttpClientOptions options;
  options.user_agent = std::string(qlmid::launcher_user_agent);
  options.connect_timeout = spec_.connect_timeout;
  options.read_timeout = spec_.idle_timeout.value_or(spec_.total_timeout);
  options.total_timeout = spec_.total_timeout;
  options.body_limit = spec_.body_limit;
  options.ca_bundle = platform::service_settings().ca_bundle;
  auto built = platform::HttpClient::create(std::move(options));
  if (!built) return std::unexpected(built.error());
  std::lock_guard lock(mutex_);
  if (!client_) client_ = std::move(*built);
  return client_;
}

[[nodiscard]] std::expected<platform::HttpResponse, platform::HttpError> send_reading_body_of(
    const platform::HttpClient& client, const platform::HttpRequest& request, long body_status,
    std::size_t cap) {
  auto stream = client.open(request);
  if (!stream) return std::unexpected(stream.error());
  platform::HttpResponse out = (*stream)->head();
  if (out.status != body_status) return out;
  const auto too_large = [&] {
    return std::unexpected(
        platform::HttpError{platform::HttpFailureKind::BodyTooLarge, "the body is over its cap", out.status});
  };
  // A declared length over the cap is refused before any of the body is read.
  if (const auto declared = out.header("Content-Length")) {
    std::uint64_t length = 0;
    const auto [end, ec] = std::from_chars(declared->data(), declared->data() + declared->size(), length);
    if (ec == std::errc() && end == declared->data() + declared->size() && length > cap) return too_large();
  }
  std::vector<std::uint8_t> buffer(16 * 1024);
  for (;;) {
    auto n = (*stream)->read(buffer);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    if (out.body.size() + *n > cap) return too_large();
    out.body.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
}

std::optional<std::string> module_read_url(std::string_view base, std::string_view path,
                                           const std::vector<std::pair<std::string, std::string>>& query) {
  std::string joined(base);
  joined += path;
  auto url = platform::parse_url(joined);
  if (!url) return std::nullopt;
  std::string out = url->href();
  for (std::size_t i = 0; i < query.size(); ++i) {
    out += i == 0 ? '?' : '&';
    out += qlmid::form_encode(query[i].first) + "=" + qlmid::form_encode(query[i].second);
  }
  return out;
}

std::optional<std::string_view> printable_header(const platform::HttpResponse& response,
                                                 std::string_view name) {
  const auto value = response.header(name);
  if (!value) return std::nullopt;
  const bool printable = std::ranges::all_of(*value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
  if (!printable) return std::nullopt;
  return value;
}

std::optional<std::string> usable_etag(const platform::HttpResponse& response) {
  const auto value = response.header("ETag");
  if (!value || value->empty() || value->size() > 128) return std::nullopt;
  const bool visible = std::ranges::all_of(*value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x21 && byte <= 0x7E;
  });
  if (!visible) return std::nullopt;
  return std::string(*value);
}

std::uint16_t status_u16(long status) noexcept {
  return status >= 0 && status <= 0xFFFF ? static_cast<std::uint16_t>(status) : 0;
}

}  // namespace qlm::game_modules
