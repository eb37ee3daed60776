#pragma once
// Protected requests to the game backend with the module-session credential: the shared
// blocking client, the rule for acceptable bases, the origin rule that guards the bearer, and
// the sorting of an answer into a usable response or a failure the caller acts on.
//
// A caller builds a request only when same_module_origin(module base, request URL) holds; the
// request is a GET with "Cache-Control: no-cache", the bearer from `bearer_header` and a
// time-out of the caller's choice. The credential never leaves for another origin, and no
// redirect is ever followed.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game_modules/fetch_failure.hpp"
#include "game_modules/module_credentials.hpp"
#include "platform/http/http_client.hpp"

namespace qlm::game_modules {

// 10 s to connect, 30 s for a whole request unless the request sets its own.
[[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, platform::HttpError>
build_blocking_client();

// An absolute https URL with a host and no user name, password, query or fragment.
bool module_base_acceptable(std::string_view url);

struct UrlOrigin {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  friend bool operator==(const UrlOrigin&, const UrlOrigin&) = default;
};
std::optional<UrlOrigin> url_origin(std::string_view url);
bool same_module_origin(std::string_view a, std::string_view b);

// "Authorization: Bearer TOKEN", marked sensitive.
platform::HttpHeader bearer_header(const ModuleCredential& credential);

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;  // first and last byte, inclusive

// Sends through the shared client. A 403 from a module (`module`) is read for its code; 429
// waits by Retry-After; with a range only a 206 of exactly that range, or a 200 from byte 0, is
// usable; without one only a 200.
[[nodiscard]] std::expected<platform::HttpResponse, FetchFailure> send_module_request(
    platform::HttpRequest request, std::optional<ByteRange> range, bool module);
// The same through a given client.
[[nodiscard]] std::expected<platform::HttpResponse, FetchFailure> send_module_request(
    const platform::HttpClient& client, platform::HttpRequest request, std::optional<ByteRange> range,
    bool module);

// The same judgement on the reply head alone, the body left to be read piece by piece (overlay
// and base files of any size): a usable answer gives its open stream. `stop`, asked while the
// head is awaited, ends the wait (not_sent).
[[nodiscard]] std::expected<std::unique_ptr<platform::HttpStream>, FetchFailure> open_module_request(
    platform::HttpRequest request, std::optional<ByteRange> range, bool module,
    const std::function<bool()>& stop = {});
[[nodiscard]] std::expected<std::unique_ptr<platform::HttpStream>, FetchFailure> open_module_request(
    const platform::HttpClient& client, platform::HttpRequest request, std::optional<ByteRange> range,
    bool module, const std::function<bool()>& stop = {});

}  // namespace qlm::game_modules
