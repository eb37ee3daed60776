#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::platform {

enum class HttpMethod { Get, Post, Put, Delete, Head };

struct HttpHeader {
  std::string name;
  std::string value;
  // Secret values (Authorization) are wiped from the transport's copies after the exchange.
  bool sensitive = false;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  // An absolute http or https address. The transport parses it with the launcher's URL parser
  // (platform/url.hpp) and sends that parse's serialised form, so the host a caller checked on
  // the parsed address is the host connected to; text that does not parse is not sent.
  std::string url;
  std::vector<HttpHeader> headers;
  // Sent as is; the caller owns (and wipes) the buffer.
  std::optional<std::string_view> body;
  // Longest time for this whole exchange, in place of the client's own limit.
  std::optional<std::chrono::milliseconds> total_timeout = std::nullopt;
  // A body limit for this exchange (`send` only), in place of the client's own.
  std::optional<std::size_t> body_limit = std::nullopt;
};

struct HttpResponse {
  long status = 0;
  // Headers of the final reply, in arrival order, names as sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (ASCII case-insensitive), if any.
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

enum class HttpFailureKind {
  Network,       // no reply head: resolution, connection, TLS, timeout, refused address or header
  BodyRead,      // the reply started but its body could not be read
  BodyTooLarge,  // declared or actual body above the limit
};

struct HttpError {
  HttpFailureKind kind = HttpFailureKind::Network;
  std::string message;  // for logs; never holds request headers or bodies
  // The reply's status when its head arrived (BodyRead, BodyTooLarge); 0 otherwise.
  long status = 0;
};

struct HttpClientOptions {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{10'000};
  // Longest wait for the reply head, and for each further piece of the body.
  std::chrono::milliseconds read_timeout{20'000};
  // Longest time for a whole exchange, connection included; none: no such limit.
  std::optional<std::chrono::milliseconds> total_timeout;
  // Plain http allowed (loopback services only); otherwise https only.
  bool allow_plain_http = false;
  // Bodies above this many bytes are refused (declared length: unread).
  std::size_t body_limit = 262'144;
  // A CA bundle to trust instead of the system's (test authorities in dev-override builds).
  std::optional<std::string> ca_bundle;
};

class HttpStream;

// The one HTTP transport of the program, on libcurl: no redirects followed, TLS 1.2 or newer,
// proxies from the environment. `send` is safe to call from many threads at once; connections
// are kept and reused between calls. `open` answers once the reply head has arrived and leaves
// the body to be read piece by piece (downloads: memory stays bounded whatever the body's size,
// and a reader that stops reading holds the transfer back instead of buffering it).
class HttpClient {
 public:
  [[nodiscard]] static std::expected<std::shared_ptr<HttpClient>, HttpError> create(
      HttpClientOptions options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  [[nodiscard]] std::expected<HttpResponse, HttpError> send(const HttpRequest& request) const;
  // The body limit does not apply; the total timeout, when set, covers the whole body. While the
  // reply head has not arrived, `stop` is asked every tenth of a second: once it answers true the
  // exchange ends at once (Network, "stopped by the caller"), so a pause never waits for a slow
  // server's first byte.
  [[nodiscard]] std::expected<std::unique_ptr<HttpStream>, HttpError> open(
      const HttpRequest& request, const std::function<bool()>& stop = {}) const;

  [[nodiscard]] const HttpClientOptions& options() const noexcept { return options_; }

  struct Pool;

 private:
  explicit HttpClient(HttpClientOptions options);
  HttpClientOptions options_;
  std::unique_ptr<Pool> pool_;
};

// A reply whose body is still arriving. Used from one thread at a time.
class HttpStream {
 public:
  ~HttpStream();
  HttpStream(const HttpStream&) = delete;
  HttpStream& operator=(const HttpStream&) = delete;

  // Status and headers of the reply (its body stays empty).
  [[nodiscard]] const HttpResponse& head() const noexcept;
  // Up to buffer.size() bytes of the body; 0 once the body has ended. Waits for the next piece
  // at most the read timeout (then BodyRead), and while nothing arrives asks `stop` every tenth
  // of a second: once it answers true the read gives up at once (BodyRead, the stream unusable).
  [[nodiscard]] std::expected<std::size_t, HttpError> read(std::span<std::uint8_t> buffer,
                                                           const std::function<bool()>& stop = {});

  struct State;
  explicit HttpStream(std::unique_ptr<State> state);

 private:
  std::unique_ptr<State> state_;
};

// True when the text may be sent as a header value (no control bytes other than tab).
bool is_valid_header_value(std::string_view value) noexcept;

}  // namespace qlm::platform
