#include "game_modules/module_requests.hpp"

#include <algorithm>
#include <charconv>

#include "game_modules/module_bearer.hpp"
#include "game_modules/module_error_body.hpp"
#include "game_modules/module_http.hpp"
#include "game_modules/text_rules.hpp"
#include "platform/url.hpp"

namespace qlm::game_modules {
namespace {

constexpr std::size_t kRefusalBodyRead = 4096;

SharedModuleClient& blocking_client() {
  // Release-channel documents and overlay files pass through it, so its bodies may be large.
  static SharedModuleClient client({std::chrono::seconds(10), std::chrono::seconds(30), 64 * 1024 * 1024});
  return client;
}

std::string ascii_lower(std::string text) {
  for (auto& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::optional<std::uint64_t> plain_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "bytes A-B/TOTAL" with A equal to first, B from A to last, TOTAL "*" or a number above B.
bool range_delivered(std::string_view header, const ByteRange& range) {
  const bool visible = std::ranges::all_of(header, [](char c) { return c >= 0x20 && c <= 0x7E; });
  if (!visible) return false;
  while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
  while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
  if (!header.starts_with("bytes ")) return false;
  header.remove_prefix(6);
  const auto dash = header.find('-');
  const auto slash = header.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return false;
  const auto a = plain_number(header.substr(0, dash));
  const auto b = plain_number(header.substr(dash + 1, slash - dash - 1));
  const auto total_text = header.substr(slash + 1);
  if (!a || !b || *a != range.first || *b < *a || *b > range.second) return false;
  if (total_text == "*") return true;
  const auto total = plain_number(total_text);
  return total && *total > *b;
}

}  // namespace

[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, platform::HttpError>
build_blocking_client() {
  return blocking_client().get();
}

bool module_base_acceptable(std::string_view url) {
  const auto parsed = platform::parse_url(url);
  if (!parsed) return false;
  if (!parsed->username.empty() || !parsed->password.empty() || parsed->query || parsed->fragment)
    return false;
  return parsed->scheme == "https" && !parsed->host.empty();
}

std::optional<UrlOrigin> url_origin(std::string_view url) {
  const auto parsed = platform::parse_url(url);
  if (!parsed || parsed->host.empty()) return std::nullopt;
  const auto port = platform::url_port_or_default(*parsed);
  if (!port) return std::nullopt;
  return UrlOrigin{parsed->scheme, ascii_lower(parsed->host), *port};
}

bool same_module_origin(std::string_view a, std::string_view b) {
  const auto first = url_origin(a);
  const auto second = url_origin(b);
  return first && second && *first == *second;
}

platform::HttpHeader bearer_header(const ModuleCredential& credential) {
  return {"Authorization", bearer_value(credential.access_token.reveal()), true};
}

[[nodiscard]] std::expected<platform::HttpResponse, FetchFailure> send_module_request(
    platform::HttpRequest request, std::optional<ByteRange> range, bool module) {
  auto client = build_blocking_client();
  if (!client) return std::unexpected(FetchFailure{FetchFailure::Kind::not_sent});
  return send_module_request(**client, std::move(request), range, module);
}

namespace {

void add_range_header(platform::HttpRequest& request, const std::optional<ByteRange>& range) {
  if (range) {
    request.headers.push_back(
        {"Range", "bytes=" + std::to_string(range->first) + "-" + std::to_string(range->second)});
  }
}

void wipe_sensitive(platform::HttpRequest& request) {
  for (auto& header : request.headers)
    if (header.sensitive) platform::wipe_string(header.value);
}

// Sorts a reply head into usable (none) or its failure. `refusal_body` gives at most the first
// bytes of the body, read only for a module's 403.
template <typename RefusalBody>
std::optional<FetchFailure> judge_reply(const platform::HttpResponse& head,
                                        const std::optional<ByteRange>& range, bool module,
                                        RefusalBody refusal_body) {
  using Kind = FetchFailure::Kind;
  const auto status = status_u16(head.status);
  if (status == 403) {
    if (!module) return FetchFailure{Kind::http_status, 403};
    const std::string body = refusal_body();
    const auto code = parse_module_error_body(std::string_view(body).substr(0, kRefusalBodyRead)).code;
    return FetchFailure{Kind::module_refusal, 403, code && *code == "MODULE_SESSION_REQUIRED"};
  }
  if (status == 429) {
    const auto retry = printable_header(head, "Retry-After");
    FetchFailure failure{Kind::rate_limited, 429};
    failure.wait_secs = parse_retry_after(retry);
    return failure;
  }
  if (range) {
    if (status == 200) {
      if (range->first == 0) return std::nullopt;
      return FetchFailure{Kind::http_status, 200};
    }
    if (status == 206) {
      const auto content_range = head.header("Content-Range");
      if (content_range && range_delivered(*content_range, *range)) return std::nullopt;
      return FetchFailure{Kind::range_ignored};
    }
    return FetchFailure{Kind::http_status, status};
  }
  if (status == 200) return std::nullopt;
  return FetchFailure{Kind::http_status, status};
}

}  // namespace

[[nodiscard]] std::expected<platform::HttpResponse, FetchFailure> send_module_request(
    const platform::HttpClient& client, platform::HttpRequest request, std::optional<ByteRange> range,
    bool module) {
  add_range_header(request, range);
  auto sent = client.send(request);
  wipe_sensitive(request);
  // A body that could not be read whole counts like no answer: the caller may simply try again.
  if (!sent) return std::unexpected(FetchFailure{FetchFailure::Kind::not_sent});
  if (auto failure = judge_reply(*sent, range, module, [&] { return sent->body; }))
    return std::unexpected(*failure);
  return std::move(*sent);
}

[[nodiscard]] std::expected<std::unique_ptr<platform::HttpStream>, FetchFailure> open_module_request(
    platform::HttpRequest request, std::optional<ByteRange> range, bool module,
    const std::function<bool()>& stop) {
  auto client = build_blocking_client();
  if (!client) return std::unexpected(FetchFailure{FetchFailure::Kind::not_sent});
  return open_module_request(**client, std::move(request), range, module, stop);
}

[[nodiscard]] std::expected<std::unique_ptr<platform::HttpStream>, FetchFailure> open_module_request(
    const platform::HttpClient& client, platform::HttpRequest request, std::optional<ByteRange> range,
    bool module, const std::function<bool()>& stop) {
  add_range_header(request, range);
  auto opened = client.open(request, stop);
  wipe_sensitive(request);
  if (!opened) return std::unexpected(FetchFailure{FetchFailure::Kind::not_sent});
  auto& stream = **opened;
  const auto refusal_body = [&] {
    std::string body;
    std::uint8_t buffer[kRefusalBodyRead];
    while (body.size() < kRefusalBodyRead) {
      auto n = stream.read(std::span(buffer, kRefusalBodyRead - body.size()));
      if (!n || *n == 0) break;
      body.append(reinterpret_cast<const char*>(buffer), *n);
    }
    return body;
  };
  if (auto failure = judge_reply(stream.head(), range, module, refusal_body))
    return std::unexpected(*failure);
  return std::move(*opened);
}

}  // namespace qlm::game_modules
