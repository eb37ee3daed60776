#pragma once
// The narrow transport of the payment client: one checked JSON request out, one bounded answer
// back. The HTTP implementation sits on the program's one HTTP transport.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "pay/pay_error.hpp"
#include "platform/credentials/secret_text.hpp"
#include "platform/http/http_client.hpp"
#include "qlmid/wipe.hpp"

namespace qlm::pay {

enum class PayMethod : std::uint8_t { Get = 0, Post = 1, Put = 2, Delete = 3 };

// Releasing a request (every copy of it) wipes the texts of its body, which may hold a card
// token or an e-mail address; the bearer wipes itself.
struct PayRequest {
  std::string path;  // path and query, appended to the base URL
  std::optional<platform::SecretText> bearer;
  std::optional<std::string> idempotency_key;
  qlmid::WipedJson body;  // a sorted map: keys go out in byte order
  PayMethod method = PayMethod::Get;
};

// An answer within the limits, whatever its status. Its owner wipes the body when done.
struct PayResponse {
  std::uint16_t status = 0;
  std::optional<std::uint64_t> retry_after_secs;
  std::string body;

  PayResponse() = default;
  PayResponse(const PayResponse&) = delete;
  PayResponse& operator=(const PayResponse&) = delete;
  PayResponse(PayResponse&& other) noexcept;
  PayResponse& operator=(PayResponse&& other) noexcept;
  // The body buffer is overwritten with zeros, whatever became of it.
  ~PayResponse();
};

class PayTransport {
 public:
  virtual ~PayTransport() = default;
  [[nodiscard]] virtual PayResult<PayResponse> send(const PayRequest& request) = 0;
};

// Every send answers PAY_UNAVAILABLE without traffic (the HTTP client could not be built).
class UnavailablePayTransport final : public PayTransport {
 public:
  [[nodiscard]] PayResult<PayResponse> send(const PayRequest& request) override;
};

inline constexpr std::size_t max_pay_body_bytes = 262'144;
inline constexpr std::string_view pay_user_agent = "QUILLMOR-Launcher/0.0.68";

class HttpPayTransport final : public PayTransport {
 public:
  HttpPayTransport(std::string base_url, std::shared_ptr<platform::HttpClient> client);
  // `send_pay_request`: the path rules, the headers, the answer bounded to 262,144 bytes.
  [[nodiscard]] PayResult<PayResponse> send(const PayRequest& request) override;

 private:
  std::string base_url_;
  std::shared_ptr<platform::HttpClient> client_;
};

// The HTTP transport for the base URL (no trailing slash), or PAY_UNAVAILABLE. `ca_bundle` is
// the test authority of dev-override builds, none otherwise.
[[nodiscard]] PayResult<std::shared_ptr<PayTransport>> build_pay_agent(
    std::string base_url, std::optional<std::string> ca_bundle = std::nullopt);

// Length 4 to 256, "/v1/" or "/.well-known/" first, only [A-Za-z0-9&-./=?_], no "..".
bool is_valid_pay_path(std::string_view path) noexcept;

// Whole seconds of a retry-after value, none for anything else (dates included).
std::optional<std::uint64_t> parse_retry_after(std::string_view value) noexcept;

// The answer when its status is expected; else PAY_BAD_RESPONSE for another 2xx, or the mapped
// service error. The body of a refused answer is wiped.
[[nodiscard]] PayResult<PayResponse> expect_status(PayResponse response,
                                                   std::initializer_list<std::uint16_t> expected);

// A random version-4 UUID in lower-case hexadecimal, 36 characters.
std::string new_idempotency_key();

}  // namespace qlm::pay
