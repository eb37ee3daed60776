#pragma once
// The HTTP clients of the module services: each is one per process, built on first use over the
// one transport and then shared. A build that fails is not remembered, so the next call tries
// again; two threads that build at once keep the first client stored.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/http_client.hpp"

namespace qlm::game_modules {

struct ModuleClientSpec {
  std::chrono::milliseconds connect_timeout;
  std::chrono::milliseconds total_timeout;  // requests may set their own
  std::size_t body_limit;                   // larger bodies fail as too large
  // The longest wait for the reply head and for each piece of the body; none: the total time-out.
  // A client whose requests set longer totals of their own needs it as long as the longest, or
  // the idle limit would cut those requests short.
  std::optional<std::chrono::milliseconds> idle_timeout = std::nullopt;
};

class SharedModuleClient {
 public:
  explicit SharedModuleClient(ModuleClientSpec spec) : spec_(spec) {}
  SharedModuleClient(const SharedModuleClient&) = delete;
  SharedModuleClient& operator=(const SharedModuleClient&) = delete;

  // The client: the launcher's User-Agent, no redirects followed, the CA bundle setting.
  [[nodiscard]] std::expected<std::shared_ptr<platform::HttpClient>, platform::HttpError> get();

 private:
  const ModuleClientSpec spec_;
  std::mutex mutex_;
  std::shared_ptr<platform::HttpClient> client_;
};

// The base joined with the path, parsed as a URL, with the pairs appended in form encoding;
// none when that is not a valid URL.
std::optional<std::string> module_read_url(std::string_view base, std::string_view path,
                                           const std::vector<std::pair<std::string, std::string>>& query);

// A read whose cap limits only the body that is used, the one of `body_status`: any other reply
// answers with its status and headers and its body unread, so an error page of any size keeps
// its meaning (a 404, a 503's Retry-After). A used body over the cap fails as BodyTooLarge.
[[nodiscard]] std::expected<platform::HttpResponse, platform::HttpError> send_reading_body_of(
    const platform::HttpClient& client, const platform::HttpRequest& request, long body_status,
    std::size_t cap);

// A header's value when it is made only of tab and the bytes 0x20-0x7E; otherwise none.
std::optional<std::string_view> printable_header(const platform::HttpResponse& response,
                                                 std::string_view name);
// The response's ETag when it is 1 to 128 bytes of 0x21-0x7E.
std::optional<std::string> usable_etag(const platform::HttpResponse& response);
// The status of a reply as an unsigned 16-bit number (out-of-range values as 0).
std::uint16_t status_u16(long status) noexcept;

}  // namespace qlm::game_modules
