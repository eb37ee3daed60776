#include "platform/http/http_client.hpp"

#include <winsock2.h>
#include <windows.h>
#include <winhttp.h>

#include <functional>
#include <optional>
#include <utility>

#include "platform/credentials/secret_text.hpp"
#include "platform/http/header_rules.hpp"
#include "platform/windows/http/body_piece.hpp"
#include "platform/windows/http/ca_bundle_check.hpp"
#include "platform/windows/http/exchange.hpp"
#include "platform/windows/http/request_start.hpp"
#include "platform/windows/http/tls_calls_in_line.hpp"
#include "platform/windows/http/winhttp_errors.hpp"
#include "platform/windows/wide_text.hpp"

// The one HTTP transport on WinHTTP: the same rules as the libcurl form (no redirects, TLS 1.2
// or newer, the system's proxy settings, the same time limits and body limits). WinHTTP runs in
// its asynchronous mode and every step is waited for here, with the exchange's own time limits
// and the caller's stop question: a blocking WinHTTP call ends only when WinHTTP decides, and
// some WinHTTP forms (Wine's) neither keep their own time-outs in every step nor end a blocked
// call when its request is closed. The session keeps connections per host between calls.
// Its rooms: a request's start (request_start), its callbacks (request_completion), the bounded
// waits of its steps (exchange), its reply head (reply_head) and its body (body_piece).

namespace qlm::platform {

using windows::winhttp::Exchange;
using windows::winhttp::network_error;
using windows::winhttp::read_piece;
using windows::winhttp::start_answered;

struct HttpClient::Pool {
  HINTERNET session = nullptr;
  std::shared_ptr<windows::CaBundle> ca_bundle;
  ~Pool() {
    if (session != nullptr) WinHttpCloseHandle(session);
  }
};

HttpClient::HttpClient(HttpClientOptions options)
    : options_(std::move(options)), pool_(std::make_unique<Pool>()) {}

HttpClient::~HttpClient() = default;

std::expected<std::shared_ptr<HttpClient>, HttpError> HttpClient::create(HttpClientOptions options) {
  if (!is_valid_header_value(options.user_agent)) return std::unexpected(network_error("invalid user agent"));
  std::shared_ptr<HttpClient> client(new HttpClient(std::move(options)));
  // Before the process's first request, so that WinHTTP finds its security calls in line.
  (void)windows::put_tls_calls_in_line();
  const std::wstring agent = windows::to_wide(client->options_.user_agent);
  // The system's proxy settings (automatic configuration where the system has it).
  HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (session == nullptr) {
    session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  }
  if (session == nullptr) return std::unexpected(network_error("cannot open a WinHTTP session"));
  client->pool_->session = session;
  // TLS 1.2 and 1.3; a system without TLS 1.3 refuses the pair and gets TLS 1.2 alone.
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
      return std::unexpected(network_error("cannot require TLS 1.2"));
    }
  }
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(session, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
  if (client->options_.ca_bundle) {
    auto bundle = windows::CaBundle::load(*client->options_.ca_bundle);
    if (!bundle) return std::unexpected(network_error(bundle.error()));
    client->pool_->ca_bundle = std::move(*bundle);
  }
  return client;
}

std::expected<HttpResponse, HttpError> HttpClient::send(const HttpRequest& request) const {
  std::optional<Exchange> made;
  if (auto started = start_answered(
          pool_->session, pool_->ca_bundle, request, options_, [&]() -> Exchange& { return made.emplace(); },
          nullptr);
      !started) {
    return std::unexpected(started.error());
  }
  Exchange& exchange = *made;
  const long status = exchange.response.status;
  if (request.method == HttpMethod::Head) return std::move(exchange.response);
  const std::size_t limit = request.body_limit.value_or(options_.body_limit);
  if (exchange.declared_length && *exchange.declared_length > limit) {
    return std::unexpected(HttpError{HttpFailureKind::BodyTooLarge, "reply body exceeds the limit", status});
  }
  std::string& body = exchange.response.body;
  std::uint8_t piece[65'536];
  while (true) {
    auto got = read_piece(exchange, piece, nullptr);
    if (!got) {
      wipe_string(body);  // a partial body may hold secrets of the reply
      return std::unexpected(got.error());
    }
    if (*got == 0) break;
    if (body.size() + *got > limit) {
      SecureZeroMemory(piece, sizeof piece);
      wipe_string(body);
      return std::unexpected(
          HttpError{HttpFailureKind::BodyTooLarge, "reply body exceeds the limit", status});
    }
    body.append(reinterpret_cast<const char*>(piece), *got);
  }
  SecureZeroMemory(piece, sizeof piece);
  return std::move(exchange.response);
}

struct HttpStream::State {
  Exchange exchange;
  bool ended = false;
};

HttpStream::HttpStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpStream::~HttpStream() = default;

const HttpResponse& HttpStream::head() const noexcept { return state_->exchange.response; }

std::expected<std::size_t, HttpError> HttpStream::read(std::span<std::uint8_t> buffer,
                                                       const std::function<bool()>& stop) {
  State& s = *state_;
  if (buffer.empty() || s.ended) return 0;
  if (stop && stop()) {
    s.ended = true;
    s.exchange.completion->close_request();
    return std::unexpected(
        HttpError{HttpFailureKind::BodyRead, "stopped by the reader", s.exchange.response.status});
  }
  auto got = read_piece(s.exchange, buffer, stop ? &stop : nullptr);
  if (!got || *got == 0) s.ended = true;
  return got;
}

std::expected<std::unique_ptr<HttpStream>, HttpError> HttpClient::open(
    const HttpRequest& request, const std::function<bool()>& stop) const {
  std::unique_ptr<HttpStream::State> state;
  const auto make_state = [&]() -> Exchange& {
    state = std::make_unique<HttpStream::State>();
    return state->exchange;
  };
  if (auto started = start_answered(pool_->session, pool_->ca_bundle, request, options_, make_state,
                                    stop ? &stop : nullptr);
      !started) {
    return std::unexpected(started.error());
  }
  state->ended = request.method == HttpMethod::Head;
  return std::make_unique<HttpStream>(std::move(state));
}

}  // namespace qlm::platform
