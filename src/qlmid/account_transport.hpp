#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http_client.hpp"
#include "qlmid/account_error.hpp"
#include "qlmid/account_request.hpp"

namespace qlm::qlmid {

inline constexpr std::string_view launcher_user_agent = "QUILLMOR-Launcher/0.0.68";
inline constexpr std::size_t reply_body_limit = 262'144;

// One HTTP exchange with the account service.
class AccountTransport {
 public:
  virtual ~AccountTransport() = default;
  [[nodiscard]] virtual AccountResult<AccountResponse> send(const AccountRequest& request) const = 0;
};

// The HTTP client of the account client and the base address it serves.
struct LauncherHttpClient {
  std::shared_ptr<platform::HttpClient> client;
  std::string base_address;
};

// User-Agent, 10 s to connect, 20 s waits, no redirects, https only unless the base address is
// a loopback plain-http origin; the CA bundle setting applies. Fails with "CLIENT_INTERNAL".
[[nodiscard]] AccountResult<LauncherHttpClient> build_launcher_http_client(std::string_view base_address);

// Same, with explicit HTTP options (tests shorten the waits).
[[nodiscard]] AccountResult<LauncherHttpClient> build_launcher_http_client(
    std::string_view base_address, platform::HttpClientOptions options);

class HttpAccountTransport final : public AccountTransport {
 public:
  explicit HttpAccountTransport(LauncherHttpClient client) : client_(std::move(client)) {}
  [[nodiscard]] AccountResult<AccountResponse> send(const AccountRequest& request) const override;

 private:
  LauncherHttpClient client_;
};

// Used when the HTTP client cannot be built: every send fails with "CLIENT_INTERNAL".
class UnavailableAccountTransport final : public AccountTransport {
 public:
  [[nodiscard]] AccountResult<AccountResponse> send(const AccountRequest& request) const override;
};

// The Retry-After value as delta seconds: visible ASCII and tabs only, trimmed, an optional
// "+", then the digits of an unsigned 64-bit number. An HTTP date gives none.
std::optional<std::uint64_t> parse_retry_after(std::string_view value) noexcept;

}  // namespace qlm::qlmid
